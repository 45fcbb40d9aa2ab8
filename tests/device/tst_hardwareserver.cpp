/*
 * Drives MovraHardwareServer against a FakeMachine that writes every transport action to an
 * EventLog. The tests check that updater requests reach the right transport, that device events
 * come back as signals on the GUI thread, and that stopping and destroying a server leave no
 * grabber alive. initTestCase builds one server with an echoing device on each of four transports
 * and waits for all four insertions, and most test functions reuse that server. removalsRelayed
 * unplugs two of the shared devices, so it has to stay declared after the tests that send to them.
 * Tests about starting, stopping and poll timing build their own machine, server and log.
 */
#include "device/MovraHardwareServer.h"
#include "tests/support/DeviceRecordBuilder.h"
#include "tests/support/FakeGrabber.h"
#include "tests/support/FakeMachine.h"

#include <QtTest>

namespace {

// A device that answers every command with "re:" and the command; the
// Ethernet microscope also echoes every command as a datagram, after its reply.
FakeDevice echoing(CommType commType, const QString& name)
{
    // The "re:" echo makes every reply the command with that prefix in front, so bytes 01 00 come
    // back as the five bytes re: 01 00.
    FakeDevice device = FakeDevice::of(commType, name);
    QList<FakeDevice::Reply> replies { FakeDevice::Reply::echo("re:") };
    // Only the Ethernet device gets this second reply on the datagram channel;
    // datagramBecomesMicVersion depends on it arriving after the normal reply.
    if (commType == CommType::Ethernet)
        replies.append(FakeDevice::Reply::echo({}, FakeDevice::Reply::Channel::Datagram));
    return device.answering({}, replies);
}

bool onGuiThread()
{
    // Compared against the application object's thread, which is where the test functions run.
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

// Test functions run in declaration order and share the members below, so moving a function can
// change what the later ones find.
class TestHardwareServer : public QObject
{
    Q_OBJECT

private:
    // One running server with a device on every transport, shared by the
    // routing and datagram tests so they wait for the first poll once.
    EventLog m_log;
    QSharedPointer<FakeMachine> m_machine;
    QSharedPointer<MovraHardwareServer> m_server;
    // These are the records plug returned; signal arguments are compared with them by pointer, not
    // by content.
    QSharedPointer<MovraDeviceInfo> m_usbDevice;
    QSharedPointer<MovraDeviceInfo> m_ethernetDevice;
    QSharedPointer<MovraDeviceInfo> m_cameraDevice;
    QSharedPointer<MovraDeviceInfo> m_serialDevice;

private slots:
    // Runs before each test function, so any warning at all fails that test.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void initTestCase()
    {
        // The machine writes its transport events into m_log, which the routing tests clear and
        // then read.
        m_machine = QSharedPointer<FakeMachine>::create(FakeMachine::AllTransports, &m_log);
        m_usbDevice = m_machine->plug(echoing(CommType::USB, QStringLiteral("usb device")));
        m_ethernetDevice = m_machine->plug(echoing(CommType::Ethernet, QStringLiteral("mic")));
        m_cameraDevice = m_machine->plug(echoing(CommType::Camera, QStringLiteral("camera")));
        m_serialDevice = m_machine->plug(echoing(CommType::Serial, QStringLiteral("serial")));
        // Nothing runs yet; the threads only start with startCommunicationThreads below.
        m_server = QSharedPointer<MovraHardwareServer>::create(m_machine);

        QSignalSpy inserted(m_server.data(), &MovraHardwareServer::deviceInserted);
        QElapsedTimer clock;
        QList<bool> insertedOnGui;
        QList<qint64> insertedAt;
        // Records, for each insertion, whether it was delivered on the GUI thread and how many
        // milliseconds after the start it came.
        connect(m_server.data(), &MovraHardwareServer::deviceInserted, this, [&](QSharedPointer<MovraDeviceInfo>) {
            insertedOnGui << onGuiThread();
            insertedAt << clock.elapsed();
        });
        // Started just before the threads, so each recorded time counts from the start.
        clock.start();
        m_server->startCommunicationThreads();
        // All four plugged devices must be reported within 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(inserted.count(), 4, 10000);
        // None before the first poll, 1500 ms after the start.
        for (qint64 at : qAsConst(insertedAt))
            QVERIFY2(at >= 1500, qPrintable(QString::number(at)));
        // All four insertions must be delivered on the GUI thread, not on a transport thread.
        QCOMPARE(insertedOnGui, QList<bool>({ true, true, true, true }));
        // Exactly one start entry for usb, even though several devices and a first poll happened.
        QCOMPARE(m_log.matching(QStringLiteral("usb:started")).size(), 1);
    }

    void cleanupTestCase()
    {
        // Threads are stopped before the server is released, matching the order the other tests
        // use.
        m_server->stopCommunicationThreads();
        m_server.reset();
        // After the shared server is gone, every grabber created meanwhile must be destroyed too.
        QCOMPARE(FakeGrabber::liveCount.load(), 0);
    }

    void replyAndConnectionRelayedToGuiThread()
    {
        QSignalSpy replies(m_server.data(), &MovraHardwareServer::commandReceivedFromDevice);
        QSignalSpy connection(m_server.data(), &MovraHardwareServer::deviceConnectionChanged);
        bool replyOnGui = false;
        // The lambda writes to a local by reference, so it is disconnected below before this
        // function returns.
        auto c = connect(m_server.data(), &MovraHardwareServer::commandReceivedFromDevice, this,
                         [&](QSharedPointer<MovraDeviceInfo>, QByteArray) { replyOnGui = onGuiThread(); });
        // The length 2 matters: built from a C string alone, the array would stop at the zero
        // byte.
        m_server->commandReceivedFromUpdater(m_usbDevice, QByteArray("\x01\x00", 2));
        QVERIFY(replies.wait(10000));
        disconnect(c);
        QCOMPARE(replies.at(0).at(0).value<QSharedPointer<MovraDeviceInfo>>(), m_usbDevice);
        // Expected reply: "re:" followed by 01 00, five bytes in all.
        QCOMPARE(replies.at(0).at(1).toByteArray(), QByteArray("re:\x01\x00", 5));
        QVERIFY(replyOnGui);

        // Emitted from the test as the updater would, to check that the open reaches the transport
        // and its result comes back.
        emit m_server->openUSBDeviceReceivedFromUpdater(m_usbDevice);
        QVERIFY(connection.wait(10000));
        QCOMPARE(connection.at(0).at(0).value<QSharedPointer<MovraDeviceInfo>>(), m_usbDevice);
        QCOMPARE(connection.at(0).at(1).toBool(), true);
    }

    void commandsRoutedByCommType_data()
    {
        QTest::addColumn<int>("commType");
        QTest::addColumn<QString>("transport");
        // Only comm type 3 is expected on the ethernet transport; every other value, 0 and the
        // camera and serial rows included, is expected on usb.
        QTest::newRow("none") << 0 << "usb";
        QTest::newRow("usb") << 1 << "usb";
        QTest::newRow("usb3") << 2 << "usb";
        QTest::newRow("ethernet") << 3 << "ethernet";
        QTest::newRow("camera") << 4 << "usb";
        QTest::newRow("serial") << 6 << "usb";
        QTest::newRow("slow camera") << 7 << "usb";
    }

    void commandsRoutedByCommType()
    {
        QFETCH(int, commType);
        QFETCH(QString, transport);
        m_log.clear();
        // A record the machine does not hold, so where the command goes depends only on its comm
        // type.
        auto stranger = DeviceRecordBuilder::on(CommType(commType)).name(QStringLiteral("not held")).build();
        // The comm type number makes each row's command unique: for 3 the command is "3route", hex
        // 33726f757465, looked for as ethernet:command:33726f757465.
        const QByteArray cmd = QByteArray::number(commType) + "route";
        m_server->commandReceivedFromUpdater(stranger, cmd);
        const QString entry = QStringLiteral(":command:") + QString::fromLatin1(cmd.toHex());
        // Waits only for the expected transport's entry; deliveries happen on other threads.
        QVERIFY(m_log.waitUntil([&] { return !m_log.matching(transport + entry).isEmpty(); }, StepWait::OnItsWayMs));
        QCOMPARE(m_log.matching(transport + entry).size(), 1);
        // Gives a second or stray delivery time to show up before the counts are checked.
        QTest::qWait(100);
        QStringList reached;
        // Each transport prefix is checked, so a command that reached two transports fails the
        // comparison.
        for (const char* t : { "usb", "ethernet", "camera", "serial" }) {
            if (!m_log.matching(QLatin1String(t) + entry).isEmpty())
                reached << QLatin1String(t);
        }
        QCOMPARE(reached, QStringList { transport });
    }

    void updaterRequestsReachTheirTransport_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("expected");
        // The expected entries end in the hex of the payload, 6374726c being "ctrl".
        QTest::newRow("ctrl") << "ctrl"
                              << "usb:ctrl:6374726c";
        QTest::newRow("serial command") << "serialCommand"
                                        << "serial:command:73657269616c";
        QTest::newRow("open ethernet") << "openEthernet"
                                       << "ethernet:open";
        QTest::newRow("open camera") << "openCamera"
                                     << "camera:open";
        QTest::newRow("open serial") << "openSerial"
                                     << "serial:open";
        QTest::newRow("close serial") << "closeSerial"
                                      << "serial:close";
    }

    void updaterRequestsReachTheirTransport()
    {
        QFETCH(QString, request);
        QFETCH(QString, expected);
        m_log.clear();
        MovraHardwareServer* s = m_server.data();
        if (request == "ctrl")
            emit s->sendCtrlCmdToDeviceFromUpdater(m_usbDevice, "ctrl");
        if (request == "serialCommand")
            emit s->sendSerialCommandToDeviceFromUpdater(m_serialDevice, "serial");
        if (request == "openEthernet")
            emit s->openEthernetDeviceReceivedFromUpdater(m_ethernetDevice);
        if (request == "openCamera")
            emit s->openCameraDeviceReceivedFromUpdater(m_cameraDevice);
        if (request == "openSerial")
            emit s->openSerialDeviceReceivedFromUpdater(m_serialDevice);
        if (request == "closeSerial")
            emit s->closeSerialDeviceReceivedFromUpdater(m_serialDevice);
        // Waits for the first entry of any kind, then checks that it is the only one.
        QVERIFY(m_log.waitUntil([&] { return !m_log.entries().isEmpty(); }, StepWait::OnItsWayMs));
        // Leaves time for an extra entry from a wrong transport to show up.
        QTest::qWait(100);
        QCOMPARE(m_log.entries(), QStringList { expected });
    }

    void datagramBecomesMicVersion_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QByteArray>("version");
        // Sixteen bytes starting 02 05 and then 07s: the expected version is 02 05 00, so the
        // later 07 bytes do not appear in it.
        QByteArray sixteen(16, '\x07');
        sixteen[0] = 0x02;
        sixteen[1] = 0x05;
        QTest::newRow("16 bytes") << sixteen << QByteArray("\x02\x05\x00", 3);
        // Lengths 15 and 17, and a datagram that is the version itself, must all give no version.
        QTest::newRow("15 bytes") << QByteArray(15, '\x02') << QByteArray();
        QTest::newRow("17 bytes") << QByteArray(17, '\x02') << QByteArray();
        QTest::newRow("3 bytes") << QByteArray("\x02\x05\x00", 3) << QByteArray();
    }

    void datagramBecomesMicVersion()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QByteArray, version);
        QSignalSpy replies(m_server.data(), &MovraHardwareServer::commandReceivedFromDevice);
        QSignalSpy versions(m_server.data(), &MovraHardwareServer::sendMicVersionReceived);
        // The fake Ethernet device echoes every command as a datagram, after its reply.
        m_server->commandReceivedFromUpdater(m_ethernetDevice, datagram);
        // Waits for the normal reply; the datagram comes after it.
        QVERIFY(replies.wait(10000));
        // Gives the trailing datagram time to arrive and be turned, or not, into a version signal.
        QTest::qWait(100);
        if (version.isEmpty()) {
            QCOMPARE(versions.count(), 0);
        } else {
            QCOMPARE(versions.count(), 1);
            QCOMPARE(versions.at(0).at(0).toByteArray(), version);
        }
    }

    void removalsRelayed()
    {
        QSignalSpy removed(m_server.data(), &MovraHardwareServer::deviceRemoved);
        QSignalSpy cameraRemoved(m_server.data(), &MovraHardwareServer::cameraRemoved);

        // Unplugging the camera must raise only cameraRemoved, never deviceRemoved.
        m_machine->unplug(m_cameraDevice);
        QVERIFY(cameraRemoved.wait(10000));
        QCOMPARE(cameraRemoved.at(0).at(0).value<QSharedPointer<MovraDeviceInfo>>(), m_cameraDevice);
        QCOMPARE(removed.count(), 0);

        // Unplugging the usb device must raise only deviceRemoved; the camera count stays at one.
        m_machine->unplug(m_usbDevice);
        QVERIFY(removed.wait(10000));
        QCOMPARE(removed.at(0).at(0).value<QSharedPointer<MovraDeviceInfo>>(), m_usbDevice);
        QCOMPARE(cameraRemoved.count(), 1);
    }

    void pollsNeverOverlap()
    {
        // The shared fixture's four grabbers are alive meanwhile.
        const int before = FakeGrabber::liveCount.load();
        EventLog log;
        auto machine = QSharedPointer<FakeMachine>::create(FakeMachine::AllTransports, &log);
        // Each usb look lasts 2000 ms and is logged as look:start:end.
        machine->setLookDuration(FakeMachine::Usb, 2000);
        machine->setLooksLogged(FakeMachine::Usb, true);
        auto server = QSharedPointer<MovraHardwareServer>::create(machine);
        server->startCommunicationThreads();
        // At least two looks are needed to compare one with the next.
        QTRY_VERIFY_WITH_TIMEOUT(log.matching(QStringLiteral("look:")).size() >= 2, 20000);
        server->stopCommunicationThreads();
        server.reset();

        qint64 previousEnd = 0;
        const QStringList looks = log.matching(QStringLiteral("look:"));
        for (const QString& look : looks) {
            // For look:0:2000 followed by look:2000:4000 the check passes; a second look starting
            // at 1500 would fail it.
            const qint64 start = look.section(QLatin1Char(':'), 1, 1).toLongLong();
            const qint64 end = look.section(QLatin1Char(':'), 2, 2).toLongLong();
            QVERIFY2(start >= previousEnd, qPrintable(looks.join(QLatin1Char(' '))));
            // Each look must have lasted its full 2000 ms.
            QVERIFY(end - start >= 2000);
            previousEnd = end;
        }
        // Only this function's grabbers must be gone; the shared fixture's remain.
        QCOMPARE(FakeGrabber::liveCount.load(), before);
    }

    void stopAndDestroyLeaveNothingRunning_data()
    {
        QTest::addColumn<int>("lookDurationMs");
        QTest::addColumn<int>("runMs");
        // Rows vary how long a usb look takes against how long the server runs before it is
        // stopped.
        QTest::newRow("idle grabbers") << 0 << 200;
        QTest::newRow("stopped before first look") << 0 << 0;
        QTest::newRow("look outlasts the grabber wait") << 900 << 1700;
        QTest::newRow("look outlasts the server wait") << 2600 << 1700;
    }

    void stopAndDestroyLeaveNothingRunning()
    {
        QFETCH(int, lookDurationMs);
        QFETCH(int, runMs);
        const int before = FakeGrabber::liveCount.load();
        EventLog log;
        auto machine = QSharedPointer<FakeMachine>::create(FakeMachine::AllTransports, &log);
        machine->setLookDuration(FakeMachine::Usb, lookDurationMs);
        auto server = QSharedPointer<MovraHardwareServer>::create(machine);
        server->startCommunicationThreads();
        // Four more grabbers than before means this server's threads are up.
        QTRY_COMPARE_WITH_TIMEOUT(FakeGrabber::liveCount.load(), before + 4, 10000);
        QTest::qWait(runMs);
        server->stopCommunicationThreads();
        server.reset();
        QCOMPARE(FakeGrabber::liveCount.load(), before);
        // Each transport logs its stop exactly once, whatever the look was doing when stop came.
        QCOMPARE(log.matching(QStringLiteral("usb:stopped")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("serial:stopped")).size(), 1);
    }

    void stopWithoutRunningThreadsDoesNothing()
    {
        EventLog log;
        auto server = QSharedPointer<MovraHardwareServer>::create(
            QSharedPointer<FakeMachine>::create(FakeMachine::AllTransports, &log));
        // Stop is called twice without a start; neither call may touch a transport.
        server->stopCommunicationThreads();
        server->stopCommunicationThreads();
        server.reset();
        // An empty log shows that no transport was started or stopped.
        QVERIFY(log.entries().isEmpty());
    }

    void missingTransportsAreSkipped()
    {
        // The default factory has no transports yet: the server runs no thread.
        MovraHardwareServer server;
        server.startCommunicationThreads();
        QSignalSpy inserted(&server, &MovraHardwareServer::deviceInserted);
        server.commandReceivedFromUpdater(DeviceRecordBuilder::on(CommType::USB).name(QStringLiteral("x")).build(),
                                          "cmd");
        // No insertion may come within 100 ms, and the command must not cause a warning, which
        // init makes a failure.
        QVERIFY(!inserted.wait(100));
        // Stop must also work when no thread was started.
        server.stopCommunicationThreads();
    }
};

QTEST_GUILESS_MAIN(TestHardwareServer)
#include "tst_hardwareserver.moc"
