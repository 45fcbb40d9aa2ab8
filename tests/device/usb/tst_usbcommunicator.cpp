/*
 * Tests the USB communicator on a simulated bus, with two runs against the real library at the
 * end. Records are made from simulated devices. Insertion and removal are driven by calling the
 * communicator's slots by name. The communicator must open a device only when asked, and route
 * commands, control requests and data only for the record object it holds, not for an equal copy.
 * One test goes through the hardware server and its threads, and ends with the device
 * re-enumerating while open. After every test the bus must report no errors and nothing
 * outstanding.
 */
#include "device/CommunicatorFactory.h"
#include "device/MovraHardwareServer.h"
#include "device/usb/USBCommunicator.h"
#include "tests/device/usb/sim/SimUsbBus.h"
#include "tests/support/DeviceRecordBuilder.h"
#include "tests/support/RelaySpy.h"
#include "tests/support/TestTransports.h"

#include <QtTest>

namespace {

using Record = QSharedPointer<MovraDeviceInfo>;

// The kind follows the simulated speed: SuperSpeed or faster gives USB3, anything slower gives
// USB. Serial and uid both come from the location key, so two calls on one device give records
// that compare equal but are distinct objects, which the stranger and equal-record tests rely on.
Record recordFor(const QSharedPointer<SimUsbDevice>& device)
{
    return DeviceRecordBuilder::on(device->setup().speed >= LIBUSB_SPEED_SUPER ? CommType::USB3 : CommType::USB)
        .serialNumber(device->locationKey())
        .uid(device->locationKey())
        .build();
}

// One OUT endpoint and two IN endpoints of 64 bytes each, at the setup's default speed.
SimUsbDeviceSetup instrument()
{
    SimUsbDeviceSetup setup;
    setup.endpoints = { { 0x01, 64 }, { 0x81, 64 }, { 0x82, 64 } };
    return setup;
}

// Answers every command on its command endpoint with "ok" and the first
// command byte, every control read with its request code.
void makeResponsive(const QSharedPointer<SimUsbDevice>& device)
{
    // The handler is stored inside the device, so capturing a strong pointer would keep the device
    // alive through its own handler.
    QWeakPointer<SimUsbDevice> weak = device;
    device->setOutHandler([weak](quint8, const QByteArray& data) {
        // A command whose first byte is zero gets no reply, so the 200 zero bytes sent in the
        // hardware-server test stay unanswered.
        if (auto d = weak.toStrongRef(); d && data.at(0) != 0)
            d->queueIn(0x81, QByteArray("ok") + data.left(1));
    });
    device->setControlHandler([](const SimControlRequest& r, QByteArray& data) {
        // The reply fills the asked length with the request code: for "21000000000002" the request
        // is 0x21 and the length 2, giving two 0x21 bytes.
        data = QByteArray(r.length, char(r.request));
        return int(r.length);
    });
}

} // namespace

class TestUsbCommunicator : public QObject
{
    Q_OBJECT

private:
    QSharedPointer<SimUsbBus> m_bus;

    // Invoked by name with a direct connection, so the slot has run before the next check; QVERIFY
    // fails if no such slot exists, but it returns only from this helper.
    static void insert(USBCommunicator& c, const Record& record)
    {
        QVERIFY(QMetaObject::invokeMethod(&c, "onDeviceInserted", Qt::DirectConnection,
                                          Q_ARG(QSharedPointer<MovraDeviceInfo>, record)));
    }

    static void remove(USBCommunicator& c, const Record& record)
    {
        QVERIFY(QMetaObject::invokeMethod(&c, "onDeviceRemoved", Qt::DirectConnection,
                                          Q_ARG(QSharedPointer<MovraDeviceInfo>, record)));
    }

private slots:
    // A fresh bus for each test, so devices, handles and errors never carry over.
    void init() { m_bus = QSharedPointer<SimUsbBus>::create(); }

    void cleanup()
    {
        // Whatever the bus logged as an error, or still counts as outstanding, fails the test that
        // just ran.
        QCOMPARE(m_bus->errors(), QStringList());
        QCOMPARE(m_bus->outstanding(), QStringList());
    }

    void relaysRepliesOfHeldDevices()
    {
        auto device = m_bus->plug(instrument());
        makeResponsive(device);
        const Record record = recordFor(device);
        USBCommunicator communicator(m_bus);
        QSignalSpy inserted(&communicator, &USBCommunicator::sendDeviceInserted);
        QSignalSpy connection(&communicator, &USBCommunicator::sendConnectionChanged);
        QSignalSpy replies(&communicator, &USBCommunicator::sendCommandReceivedFromDevice);
        QSignalSpy usb3(&communicator, &USBCommunicator::sendCommandUSB3ReceivedFromDevice);
        QSignalSpy control(&communicator, &USBCommunicator::sendControlCommandReceivedFromDevice);
        QSignalSpy data(&communicator, &USBCommunicator::sendDataReceivedFromDevice);

        insert(communicator, record);
        QCOMPARE(inserted.count(), 1);
        // Insertion alone must report the device but leave it with no open handle.
        QCOMPARE(device->openHandles(), 0); // not opened until asked

        communicator.onOpenDeviceReceived(record);
        // QTRY_ runs the event loop while polling, so the connection report may arrive after the
        // open call returns.
        QTRY_COMPARE(connection.count(), 1);
        // The report must carry the very record that was held, not just an equal one.
        QCOMPARE(connection.at(0).at(0).value<Record>(), record);
        QCOMPARE(connection.at(0).at(1).toBool(), true);

        communicator.onSendCommandToDeviceReceived(record, QByteArray("\x07", 1));
        QTRY_COMPARE(replies.count(), 1);
        // Only the first three bytes are compared because the reply can carry more bytes after
        // "ok" and the echoed command byte.
        QCOMPARE(replies.at(0).at(1).toByteArray().left(3), QByteArray("ok\x07"));

        // The two control paths report differently: the first through the USB3 signal with the
        // length as a third argument, the second through the control signal.
        communicator.onSendCtrlCmdToDeviceReceived(record, QByteArray::fromHex("21000000000002"));
        communicator.onSendControlTransferToDeviceReceived(record, QByteArray::fromHex("22000000000003"));
        QTRY_COMPARE(usb3.count(), 1);
        QTRY_COMPARE(control.count(), 1);
        QCOMPARE(usb3.at(0).at(1).toByteArray(), QByteArray(2, '\x21'));
        QCOMPARE(usb3.at(0).at(2).toInt(), 2);
        QCOMPARE(control.at(0).at(1).toByteArray(), QByteArray(3, '\x22'));

        // Data queued on the second IN endpoint must come out as a data signal, not as a command
        // reply.
        device->queueIn(0x82, QByteArray("data"));
        QTRY_COMPARE(data.count(), 1);
        QCOMPARE(data.at(0).at(1).toByteArray().left(4), QByteArray("data"));

        // A stranger's requests reach nobody: the device answers the held
        // record's next command, and nothing before it.
        const Record stranger = recordFor(device);
        // The stranger is equal to the held record but is another object, so its command 0x09 must
        // get no reply and its open must not report a second connection.
        communicator.onSendCommandToDeviceReceived(stranger, QByteArray("\x09", 1));
        communicator.onOpenDeviceReceived(stranger);
        communicator.onSendCommandToDeviceReceived(record, QByteArray("\x0A", 1));
        QTRY_COMPARE(replies.count(), 2);
        // The second reply answering 0x0A, not 0x09, shows the stranger's command never reached
        // the device.
        QCOMPARE(replies.at(1).at(1).toByteArray().left(3), QByteArray("ok\x0A"));
        QCOMPARE(connection.count(), 1);
    }

    void equalRecordsGetTheirOwnHandlers()
    {
        auto device = m_bus->plug(instrument());
        const Record a = recordFor(device);
        const Record b = recordFor(device);
        QVERIFY(*a == *b);
        USBCommunicator communicator(m_bus);
        insert(communicator, a);
        insert(communicator, b);
        QVERIFY(communicator.handler(a));
        QVERIFY(communicator.handler(b));
        // Handlers are kept per record object, so two equal records still get two handlers.
        QVERIFY(communicator.handler(a) != communicator.handler(b));
    }

    void removalOfOpenDeviceClosesItSilently()
    {
        auto device = m_bus->plug(instrument());
        const Record record = recordFor(device);
        USBCommunicator communicator(m_bus);
        QSignalSpy removed(&communicator, &USBCommunicator::sendDeviceRemoved);
        QSignalSpy connection(&communicator, &USBCommunicator::sendConnectionChanged);
        insert(communicator, record);
        communicator.onOpenDeviceReceived(record);
        QTRY_COMPARE(connection.count(), 1);

        // A removal with an equal record that is not held must be ignored.
        remove(communicator, recordFor(device)); // equal, but not held
        QCOMPARE(removed.count(), 0);

        // The device leaves the bus first, as it would in practice, and only then is the held
        // record removed.
        m_bus->unplug(device);
        remove(communicator, record);
        QCOMPARE(removed.count(), 1);
        QVERIFY(!communicator.handler(record));
        QCOMPARE(device->openHandles(), 0);
        // The pause gives any late connection report time to arrive; a close on removal must not
        // report a change.
        QTest::qWait(30);
        QCOMPARE(connection.count(), 1);
    }

    // The whole road through the hardware server and its threads: found,
    // opened, a command answered, then unplugged while open, as a reset into
    // the bootloader does, and found again at its new address.
    void throughTheHardwareServer()
    {
        // Every relay of the USB transport is connected by its signature.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("cannot relay")));
        // The server runs its own threads, so every wait here is allowed 10 s instead of the QTRY_
        // default.
        auto device = m_bus->plug(instrument());
        makeResponsive(device);
        auto server = QSharedPointer<MovraHardwareServer>::create(
            TestTransports().usbOver(m_bus).only({ TestTransports::Usb }).shared());
        QSignalSpy inserted(server.data(), &MovraHardwareServer::deviceInserted);
        QSignalSpy removed(server.data(), &MovraHardwareServer::deviceRemoved);
        QSignalSpy connection(server.data(), &MovraHardwareServer::deviceConnectionChanged);
        QSignalSpy replies(server.data(), &MovraHardwareServer::commandReceivedFromDevice);
        QSignalSpy usb3(server.data(), &MovraHardwareServer::commandUSB3ReceivedFromDevice);
        server->startCommunicationThreads();
        QTRY_COMPARE_WITH_TIMEOUT(inserted.count(), 1, 10000);
        const Record record = inserted.at(0).at(0).value<Record>();
        QCOMPARE(record->uid(), device->locationKey());

        // The open comes in through the server's signal from the updater side, the way an updater
        // would ask.
        emit server->openUSBDeviceReceivedFromUpdater(record);
        QTRY_COMPARE_WITH_TIMEOUT(connection.count(), 1, 10000);
        server->commandReceivedFromUpdater(record, QByteArray("\x05", 1));
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 10000);
        QCOMPARE(replies.at(0).at(1).toByteArray().left(3), QByteArray("ok\x05"));
        emit server->sendCtrlCmdToDeviceFromUpdater(record, QByteArray::fromHex("31000000000001"));
        QTRY_COMPARE_WITH_TIMEOUT(usb3.count(), 1, 10000);

        // Transfers in flight when the device goes.
        for (int i = 0; i < 3; ++i)
            device->queueIn(0x82, QByteArray(20, char(i)));
        // A first byte of zero means the device never answers, so this write can still be in
        // flight when the device goes.
        server->commandReceivedFromUpdater(record, QByteArray(200, '\x00'));
        // The old device is replaced by a new one named "Bootloader"; the server must report the
        // old record removed and a new record inserted.
        auto bootloader = m_bus->reenumerate(device, 9, 0xF676, QStringLiteral("Bootloader"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 10000);
        QCOMPARE(removed.at(0).at(0).value<Record>(), record);
        QTRY_COMPARE_WITH_TIMEOUT(inserted.count(), 2, 10000);
        QCOMPARE(inserted.at(1).at(0).value<Record>()->name(), QStringLiteral("Bootloader"));
        // The old device must have no handle left once its record was removed.
        QCOMPARE(device->openHandles(), 0);

        // The threads are stopped before the server is dropped, so no communicator is still
        // running when cleanup checks the bus.
        server->stopCommunicationThreads();
        server.reset();
    }

    void defaultFactoryMakesTheRealTransport()
    {
        CommunicatorFactory factory;
        auto communicator = factory.createUSBCommunicator();
        QVERIFY(qobject_cast<USBCommunicator*>(communicator.data()));
    }

    // This machine has no USB bus: the real library starts, lists nothing
    // and stops cleanly.
    void realLibraryFindsNothingAndStops()
    {
        // Built without a bus argument, so it uses the real USB library instead of the simulation.
        auto communicator = QSharedPointer<USBCommunicator>::create();
        // Emitted in the communicator's thread, written down in this one.
        RelaySpy inserted(communicator.data(), &USBCommunicator::sendDeviceInserted);
        QThread thread;
        // The started and finished signals run the communicator's start and stop slots in its own
        // thread, once it has been moved there.
        connect(&thread, &QThread::started, communicator.data(), &USBCommunicator::onCommunicationThreadStarted);
        connect(&thread, &QThread::finished, communicator.data(), &USBCommunicator::onCommunicationThreadStopped);
        communicator->moveToThread(&thread);
        thread.start(QThread::HighPriority);
        // One poll interval plus 300 ms gives the listing at least one pass; the wait must time
        // out with nothing inserted.
        QVERIFY(!inserted.wait(AbstractGrabber::PollIntervalMs + 300));
        thread.quit();
        // The stop slot runs before the thread finishes, and the wait must end within 10 s.
        QVERIFY(thread.wait(10000));
        communicator.reset();
        QCOMPARE(inserted.count(), 0);
    }

    // Its events thread waits inside the real library and still stops at once.
    void realLibraryHandlerFindsNoDeviceAndStops()
    {
        // A record that matches no device on this machine.
        const auto record = DeviceRecordBuilder().serialNumber(QStringLiteral("04D8-F57E-0103-05")).build();
        // Built without a bus, so it uses the real library and its events thread.
        auto handler = QSharedPointer<USBDeviceHandler>::create(record);
        QSignalSpy connected(handler.data(), &USBDeviceHandler::sendConnectionChanged);
        QElapsedTimer clock;
        clock.start();
        // The failed open stops the events thread it started.
        handler->open();
        // The open failed, so this command and the control command below must be dropped without
        // any effect.
        handler->sendCommandToDevice(QByteArray("\x01", 1));
        handler->sendCtrlCmdToDevice(QByteArray::fromHex("21000000000002"));
        // Dropping the last reference destroys the handler, and the clock covers that destruction.
        handler.reset();
        // Without the wake-up the library would hold the events thread for
        // its 60 s limit; the room below it is for a loaded machine.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        // A failed open never reports a connection.
        QCOMPARE(connected.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestUsbCommunicator)
#include "tst_usbcommunicator.moc"
