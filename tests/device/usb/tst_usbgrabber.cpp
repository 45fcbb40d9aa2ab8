/*
 * Tests the USB grabber against a simulated bus. Each test plugs, moves, unplugs or breaks
 * simulated devices, runs one look for devices synchronously, and checks the insert and remove
 * announcements that the connected lambdas record. init gives every test a fresh bus and grabber.
 * cleanup destroys the grabber before it asks the bus for errors and outstanding items, so
 * whatever the grabber releases on destruction is counted first. Data-driven tests cover which
 * vendor and product ids are accepted, how a device record is filled, and the port paths read
 * through hubs.
 */
#include "device/usb/USBGrabber.h"
#include "tests/device/usb/sim/SimUsbBus.h"

#include <QtTest>

namespace {

// Fixes bus 1 and leaves every other field at the SimUsbDeviceSetup defaults. The uids checked
// below show those defaults as vendor 04D8 and product F57E, so deviceAt(3) is announced as
// "04D8-F57E-0103-05": bus 01, port 03, address 05.
SimUsbDeviceSetup deviceAt(quint8 port, quint8 address = 5)
{
    SimUsbDeviceSetup setup;
    setup.bus = 1;
    setup.port = port;
    setup.address = address;
    return setup;
}

} // namespace

// Runs each look for devices directly in the test thread and keeps one
// line per announcement, in order.
class TestUsbGrabber : public QObject
{
    Q_OBJECT

private:
    QSharedPointer<SimUsbBus> m_bus;
    QSharedPointer<USBGrabber> m_grabber;
    // Holds one "in <uid>" or "out <uid>" entry per signal, in the order the signals were emitted.
    QStringList m_events;
    // Keeps the inserted records, so tests can read their fields and compare them by pointer
    // identity.
    QList<QSharedPointer<MovraDeviceInfo>> m_inserted;

    void makeGrabber()
    {
        // The grabber is built on the shared m_bus, so devices plugged into m_bus before or after
        // this call are the ones it scans.
        m_grabber = QSharedPointer<USBGrabber>::create(m_bus);
        connect(m_grabber.data(), &AbstractGrabber::sendDeviceInserted, this,
                [this](QSharedPointer<MovraDeviceInfo> d) {
                    m_events << "in " + d->uid();
                    m_inserted << d;
                });
        connect(m_grabber.data(), &AbstractGrabber::sendDeviceRemoved, this,
                [this](QSharedPointer<MovraDeviceInfo> d) { m_events << "out " + d->uid(); });
    }

    void look()
    {
        // With DirectConnection the scan runs in this thread and finishes before the call returns,
        // so its announcements are already in m_events when the test checks them.
        QVERIFY(QMetaObject::invokeMethod(m_grabber.data(), "refreshAvailableDevices", Qt::DirectConnection));
    }

private slots:
    void init()
    {
        // A new bus for each test, so plugged devices, error lists and counters never carry over
        // from one test to the next.
        m_bus = QSharedPointer<SimUsbBus>::create();
        m_events.clear();
        m_inserted.clear();
        makeGrabber();
    }

    void cleanup()
    {
        // The grabber is released before the checks, so anything it still holds shows up in
        // outstanding() as a failure.
        m_grabber.reset();
        QCOMPARE(m_bus->errors(), QStringList());
        QCOMPARE(m_bus->outstanding(), QStringList());
    }

    void acceptedDevices_data()
    {
        QTest::addColumn<int>("vendorId");
        QTest::addColumn<int>("productId");
        QTest::addColumn<bool>("accepted");
        // Each row gives a vendor and product id and whether the grabber must accept that pair;
        // only the accepted pairs lead to an announcement.
        QTest::newRow("04D8 F676") << 0x04D8 << 0xF676 << true;
        QTest::newRow("04D8 F677") << 0x04D8 << 0xF677 << true;
        QTest::newRow("04D8 F678") << 0x04D8 << 0xF678 << false;
        QTest::newRow("04D8 F222") << 0x04D8 << 0xF222 << true;
        QTest::newRow("04D8 F810") << 0x04D8 << 0xF810 << true;
        QTest::newRow("04B4 00F0") << 0x04B4 << 0x00F0 << false;
        QTest::newRow("04B4 00F1") << 0x04B4 << 0x00F1 << true;
        QTest::newRow("04B4 00F5") << 0x04B4 << 0x00F5 << false;
        QTest::newRow("04B4 4720") << 0x04B4 << 0x4720 << true;
        QTest::newRow("0EB9 00F4") << 0x0EB9 << 0x00F4 << true;
        QTest::newRow("0EB9 4720") << 0x0EB9 << 0x4720 << false;
        QTest::newRow("other vendor F676") << 0x1234 << 0xF676 << false;
    }

    void acceptedDevices()
    {
        QFETCH(int, vendorId);
        QFETCH(int, productId);
        QFETCH(bool, accepted);
        // Checks the static filter first, then plugs a device with the same ids to show that the
        // scan applies the same filter.
        QCOMPARE(USBGrabber::isSupportedDevice(quint16(vendorId), quint16(productId)), accepted);
        SimUsbDeviceSetup setup = deviceAt(3);
        setup.vendorId = quint16(vendorId);
        setup.productId = quint16(productId);
        m_bus->plug(setup);
        look();
        QCOMPARE(m_inserted.size(), accepted ? 1 : 0);
    }

    void recordFromDevice_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("commType");
        // Super and super-plus speeds must be recorded as USB3; high and full speed are recorded
        // as USB.
        QTest::newRow("super plus") << int(LIBUSB_SPEED_SUPER_PLUS) << int(CommType::USB3);
        QTest::newRow("super") << int(LIBUSB_SPEED_SUPER) << int(CommType::USB3);
        QTest::newRow("high") << int(LIBUSB_SPEED_HIGH) << int(CommType::USB);
        QTest::newRow("full") << int(LIBUSB_SPEED_FULL) << int(CommType::USB);
    }

    void recordFromDevice()
    {
        QFETCH(int, speed);
        QFETCH(int, commType);
        SimUsbDeviceSetup setup = deviceAt(3, 5);
        setup.speed = speed;
        setup.bcdDevice = 0x0205;
        setup.product = QStringLiteral("Light Source");
        setup.serial = QStringLiteral("2.1");
        m_bus->plug(setup);
        look();
        QCOMPARE(m_inserted.size(), 1);
        const auto d = m_inserted.first();
        // The uid joins vendor, product, bus and port, and address, each in hex. serialNumber
        // repeats the uid rather than the serial string, and the serial string "2.1" fills both
        // firmware fields.
        QCOMPARE(d->uid(), QStringLiteral("04D8-F57E-0103-05"));
        QCOMPARE(d->serialNumber(), d->uid());
        QCOMPARE(int(d->commType()), commType);
        QCOMPARE(d->status(), DeviceStatus::AvailableUSB);
        QCOMPARE(d->vid(), quint16(0x04D8));
        QCOMPARE(d->pid(), quint16(0xF57E));
        QCOMPARE(d->releaseNumber(), quint16(0x0205));
        QCOMPARE(d->name(), QStringLiteral("Light Source"));
        QCOMPARE(d->channelFirmware(), QByteArray("2.1"));
        QCOMPARE(d->motherboardFirmware(), QByteArray("2.1"));
        QCOMPARE(d->driverType(), DriverType::Undefined);
        QCOMPARE(d->channelCount(), -1);
        // The bus keeps the log level the grabber set on its context, and the expected level is
        // NONE.
        QCOMPARE(m_bus->logLevel(), int(LIBUSB_LOG_LEVEL_NONE));
    }

    // The whole path from the root hub down is kept beside the uid, which
    // has the last port alone: two instruments on port 2 of two hubs share
    // bus and port, and only their paths tell them apart.
    void portPath_data()
    {
        QTest::addColumn<QList<quint8>>("hubPorts");
        QTest::addColumn<QByteArray>("path");
        // The path lists the hub ports followed by the device's own port 2. A device on a root
        // port therefore has the single byte 02.
        QTest::newRow("on a root port") << QList<quint8> {} << QByteArray("\x02", 1);
        QTest::newRow("behind a hub on root port 1") << QList<quint8> { 1 } << QByteArray("\x01\x02", 2);
        QTest::newRow("behind a hub on root port 4") << QList<quint8> { 4 } << QByteArray("\x04\x02", 2);
        // Six hub ports plus the device's own port give the seven bytes shown.
        QTest::newRow("seven tiers deep")
            << QList<quint8> { 1, 2, 3, 4, 5, 6 } << QByteArray("\x01\x02\x03\x04\x05\x06\x02", 7);
        // Deeper than USB allows: the library cannot give it; the device is
        // still found, with the uid's bus and port alone.
        QTest::newRow("deeper than the library reads") << QList<quint8> { 1, 2, 3, 4, 5, 6, 7 } << QByteArray();
    }
    void portPath()
    {
        QFETCH(QList<quint8>, hubPorts);
        QFETCH(QByteArray, path);
        SimUsbDeviceSetup setup = deviceAt(2, 5);
        setup.hubPorts = hubPorts;
        m_bus->plug(setup);
        look();
        QCOMPARE(m_inserted.size(), 1);
        // The uid keeps only bus 1 and port 2, whatever hubs lie in between.
        QCOMPARE(m_inserted.first()->uid(), QStringLiteral("04D8-F57E-0102-05"));
        QCOMPARE(m_inserted.first()->portPath().toHex(), path.toHex());
    }

    void knownDeviceAnnouncedOnce()
    {
        m_bus->plug(deviceAt(3));
        look();
        // A second look over an unchanged bus must not announce the device again.
        look();
        QCOMPARE(m_events, QStringList { "in 04D8-F57E-0103-05" });
    }

    void identicalInstrumentsOnTwoPorts()
    {
        m_bus->plug(deviceAt(3));
        m_bus->plug(deviceAt(4));
        look();
        // The ids and address are identical, so only the port field keeps the two uids apart.
        QCOMPARE(m_events, QStringList({ "in 04D8-F57E-0103-05", "in 04D8-F57E-0104-05" }));
    }

    void portMoveRemovesBeforeInserting()
    {
        auto a = m_bus->plug(deviceAt(3));
        auto b = m_bus->plug(deviceAt(6));
        look();
        m_events.clear();
        m_bus->unplug(b);
        // Both changes happen between two looks. The expected order is both removals, the moved
        // device's old uid before the unplugged one, then the insertion at port 4.
        m_bus->move(a, 4);
        look();
        QCOMPARE(m_events, QStringList({ "out 04D8-F57E-0103-05", "out 04D8-F57E-0106-05", "in 04D8-F57E-0104-05" }));
    }

    void reenumerationIsANewDevice()
    {
        auto a = m_bus->plug(deviceAt(3, 5));
        look();
        m_events.clear();
        // Re-enumeration gives the device address 9 and product F676, which changes its uid. The
        // next look therefore sees a removal and a new insertion whose name and firmware come from
        // the new strings.
        m_bus->reenumerate(a, 9, 0xF676, QStringLiteral("Bootloader"), QStringLiteral("0.9"));
        look();
        QCOMPARE(m_events, QStringList({ "out 04D8-F57E-0103-05", "in 04D8-F676-0103-09" }));
        QCOMPARE(m_inserted.last()->name(), QStringLiteral("Bootloader"));
        QCOMPARE(m_inserted.last()->channelFirmware(), QByteArray("0.9"));
    }

    void unreadableDeviceAnnouncedWithEmptyTexts_data()
    {
        QTest::addColumn<int>("openError");
        QTest::addColumn<int>("stringError");
        QTest::addColumn<bool>("hasStrings");
        // An error value of 0 means that step succeeds. The three rows cover an open that fails,
        // string reads that fail, and a device with empty product and serial texts.
        QTest::newRow("cannot be opened") << int(LIBUSB_ERROR_ACCESS) << 0 << true;
        QTest::newRow("strings fail") << 0 << int(LIBUSB_ERROR_PIPE) << true;
        QTest::newRow("no strings") << 0 << 0 << false;
    }

    void unreadableDeviceAnnouncedWithEmptyTexts()
    {
        QFETCH(int, openError);
        QFETCH(int, stringError);
        QFETCH(bool, hasStrings);
        // A readable device first, so a stale buffer would show.
        m_bus->plug(deviceAt(2));
        SimUsbDeviceSetup setup = deviceAt(3);
        setup.openError = openError;
        setup.stringError = stringError;
        if (!hasStrings) {
            setup.product.clear();
            setup.serial.clear();
        }
        m_bus->plug(setup);
        look();
        QCOMPARE(m_inserted.size(), 2);
        // "Sim device" is the default product name of the first device. Reading it shows that the
        // second device's empty texts are not left over from the first.
        QCOMPARE(m_inserted.at(0)->name(), QStringLiteral("Sim device"));
        const auto d = m_inserted.at(1);
        QCOMPARE(d->uid(), QStringLiteral("04D8-F57E-0103-05"));
        QVERIFY(d->name().isEmpty());
        QVERIFY(d->channelFirmware().isEmpty());
        QVERIFY(d->motherboardFirmware().isEmpty());
    }

    void unreadableDescriptorCountsAsGone()
    {
        m_bus->plug(deviceAt(3));
        SimUsbDeviceSetup broken = deviceAt(4);
        // Only the descriptor read of the port-4 device fails, and that device is never announced.
        broken.descriptorError = LIBUSB_ERROR_IO;
        m_bus->plug(broken);
        look();
        QCOMPARE(m_events, QStringList { "in 04D8-F57E-0103-05" });
    }

    void failedListingRemovesAllAndFreesNothing()
    {
        m_bus->plug(deviceAt(3));
        look();
        auto first = m_inserted.first();
        // Listing fails once. The known device is announced as removed, and the next successful
        // look inserts it again as a new record object, for three events in all.
        m_bus->failNextDeviceList(LIBUSB_ERROR_NO_MEM);
        look();
        QCOMPARE(m_events, QStringList({ "in 04D8-F57E-0103-05", "out 04D8-F57E-0103-05" }));
        look();
        QCOMPARE(m_events.size(), 3);
        QCOMPARE(m_inserted.size(), 2);
        QVERIFY(m_inserted.last() != first);
    }

    void failedInitLeavesGrabberInert()
    {
        // init's grabber is destroyed first, so that only a grabber created while init fails takes
        // part in this test.
        m_grabber.reset();
        m_bus->setInitError(LIBUSB_ERROR_OTHER);
        m_bus->plug(deviceAt(3));
        makeGrabber();
        // With init failing, two looks announce nothing.
        look();
        look();
        QVERIFY(m_events.isEmpty());
        // The grabber is released before the count so its destruction is included. cleanup's later
        // reset of the already null pointer does nothing.
        m_grabber.reset();
        QCOMPARE(m_bus->initCount(), 1); // the grabber of init() only
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestUsbGrabber)
#include "tst_usbgrabber.moc"
