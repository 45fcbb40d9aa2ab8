#include "firmware/programmer/BootCypressFX3Communicator.h"
#include "tests/support/DeviceRecordBuilder.h"
#include "tests/support/IntelHex.h"
#include "tests/support/NoticeRecorder.h"
#include "tests/support/ProgrammerScripts.h"
#include "tests/support/PseudoRandomBytes.h"
#include "tests/support/UpdaterRig.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <signal.h>

using Response = UpdaterRig::Response;
using Start = FirmwareUpdater::StartResult;

// Where a device is plugged on the USB: bus and port, the speed it runs at
// there, and the ports from the root hub down (none: not read).
struct Place
{
    Place() = default;
    Place(quint8 bus, quint8 port, CommType speed = CommType::USB, const QByteArray& path = QByteArray())
        : bus(bus)
        , port(port)
        , speed(speed)
        , path(path)
    {
    }

    quint8 bus = 0;
    quint8 port = 0;
    CommType speed = CommType::USB;
    QByteArray path;
};
Q_DECLARE_METATYPE(Place)

namespace {

const QString FoundText = QStringLiteral("A Movra device has been found. Retrieving his firmware versions");
const QString CameraText = QStringLiteral("A Movra camera has been found");
const QString RemovedText = QStringLiteral("Movra device removed");

constexpr int FirstPollMs = 1500;
constexpr int VersionWaitMs = FirmwareUpdater::VersionWaitMs;
// Room for a loaded machine on top of the program's own waits: a time-out
// only catches what never comes.
constexpr int RoomMs = 10000;
// Found and read.
constexpr int ReadWithinMs = FirstPollMs + VersionWaitMs + RoomMs;
// A reconnect wait that the test ends itself.
constexpr int HeldWaitMs = 10 * 60 * 1000;

sim::UsbIdentity identity(quint16 productId, quint16 release, const QString& product, quint16 vendorId = 0x04D8)
{
    return { vendorId, productId, release, product, QStringLiteral("SN-0001") };
}

QSharedPointer<MovraDeviceInfo> plugInstrument(UpdaterRig& rig, const sim::InstrumentProfile& profile, quint8 address)
{
    return rig.machine->plug(usbDevice(QSharedPointer<sim::Instrument>::create(profile), address));
}

// Devices of those ids arriving at the places, in order, at addresses from
// 20 on, as the USB grabber records them; their uids in uids.
bool listArrivals(UpdaterRig& rig, quint16 vid, quint16 pid, const QList<Place>& places, QStringList* uids)
{
    quint8 address = 20;
    for (const Place& place : places) {
        auto record = DeviceRecordBuilder::usb(vid, pid)
                          .commType(place.speed)
                          .usbLocation(place.bus, place.port, address++)
                          .portPath(place.path)
                          .build();
        uids->append(record->uid());
        if (!QMetaObject::invokeMethod(rig.updater.data(), "onDeviceInserted",
                                       Q_ARG(QSharedPointer<MovraDeviceInfo>, record)))
            return false;
    }
    return true;
}

QStringList commandsTo(const UpdaterRig& rig, const QString& uid)
{
    QStringList found;
    for (const QString& entry : rig.log.matching(QStringLiteral("usb:command:") + uid + QLatin1Char(':')))
        found.append(entry.section(QLatin1Char(':'), 3).left(16));
    return found;
}

QString firmwareFile(const QTemporaryDir& dir, const QString& name, bool pic32)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return path;
    const quint32 base = pic32 ? 0x1D000000 : 0x00000000;
    QByteArray data = pseudoRandomBytes(64, 7);
    for (int i = 3; i < data.size(); i += 4)
        data[i] = 0x00;
    file.write(IntelHex::file({ { base, data } }));
    return path;
}

// The French word for the missing-version marker, as the loaded translation gives it.
class FrenchMarker : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "ProgressDialog") == 0 && qstrcmp(sourceText, "N/A") == 0)
            return QStringLiteral("N/D");
        return QString();
    }
};

} // namespace

class TestFirmwareUpdater : public QObject
{
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Arrival, classification, version query, one report per device when
    // the burst ends, 3000 ms after the last queried arrival.
    void versionBurst()
    {
        UpdaterRig rig;
        const auto hlx = plugInstrument(rig, sim::hlx58Profile(), 5);
        const auto nxl = plugInstrument(rig, sim::nxltv2Profile(), 6);
        // The next poll, 1500 ms later, brings a third one into the same
        // burst: plugged as the first two are told found, not when the test
        // next looks, which a loaded machine may delay.
        QSharedPointer<MovraDeviceInfo> pic;
        const QMetaObject::Connection plugThird =
            connect(rig.updater.data(), &FirmwareUpdater::sendMessageToStatusBar, this, [&](const QString& text) {
                if (text == FoundText && !pic && rig.statusesWith(FoundText).size() == 2)
                    pic = plugInstrument(rig, sim::pic32BootloaderProfile(), 7);
            });
        QTRY_COMPARE_WITH_TIMEOUT(rig.statusesWith(FoundText).size(), 2, FirstPollMs + RoomMs);
        QTRY_COMPARE_WITH_TIMEOUT(rig.statusesWith(FoundText).size(), 3, FirstPollMs + RoomMs);
        disconnect(plugThird);
        QVERIFY(rig.reports.isEmpty());
        QVERIFY(rig.statusesWith(FoundText).last().at - rig.statusesWith(FoundText).first().at >= 1000);
        const qint64 lastArrival = rig.statusesWith(FoundText).last().at;
        QCOMPARE(rig.statusesWith(FoundText).last().timeout, 3000);

        QTRY_COMPARE_WITH_TIMEOUT(rig.reports.size(), 3, VersionWaitMs + RoomMs);
        const qint64 expiry = rig.reports.first().at;
        QVERIFY2(expiry - lastArrival >= VersionWaitMs - 50, qPrintable(QString::number(expiry - lastArrival)));
        QTest::qWait(500);
        QCOMPARE(rig.reports.size(), 3); // one expiry for the whole burst

        const auto h = rig.reportsOf(hlx->uid()).value(0).seen;
        QCOMPARE(h.deviceType, 0);
        QCOMPARE(h.name, QStringLiteral("HLX_58 Rotary Joint"));
        QCOMPARE(h.motherboardVersion, QStringLiteral("2.5"));
        QCOMPARE(h.channelVersion, QStringLiteral("2.5"));
        QCOMPARE(h.bootloaderVersion, QStringLiteral("1.3"));
        const auto n = rig.reportsOf(nxl->uid()).value(0).seen;
        QCOMPARE(n.deviceType, 1);
        QCOMPARE(n.motherboardVersion, QStringLiteral("3.1"));
        QCOMPARE(n.channelVersion, QStringLiteral("N/A"));
        QCOMPARE(n.bootloaderVersion, QStringLiteral("N/A"));
        const auto p = rig.reportsOf(pic->uid()).value(0).seen;
        QCOMPARE(p.deviceType, 3);
        QCOMPARE(p.motherboardVersion, QStringLiteral("N/A"));
        QCOMPARE(p.bootloaderVersion, QStringLiteral("1.2"));

        // Each device opened once and asked in its own family's words.
        QCOMPARE(rig.opened, (QStringList { hlx->uid(), nxl->uid(), pic->uid() }));
        QCOMPARE(commandsTo(rig, hlx->uid()), (QStringList { "0100ffffffffffff", "0700ffffffffffff" }));
        QCOMPARE(commandsTo(rig, nxl->uid()), (QStringList { "0700ffffffffffff" }));
        QCOMPARE(commandsTo(rig, pic->uid()), (QStringList { "0110010031330"
                                                             "4ff" }));
    }

    // In French too a version that was not read is the fixed marker, which
    // the widget compares against and translates only where it shows it.
    void unreadVersionsKeepTheMarkerInFrench()
    {
        FrenchMarker french;
        QVERIFY(QCoreApplication::installTranslator(&french));
        UpdaterRig rig;
        const auto nxl = plugInstrument(rig, sim::nxltv2Profile(), 6);
        const bool reported = rig.waitUntil([&] { return !rig.reportsOf(nxl->uid()).isEmpty(); }, 30000);
        QCoreApplication::removeTranslator(&french);
        QVERIFY(reported);
        const auto seen = rig.reportsOf(nxl->uid()).first().seen;
        QCOMPARE(seen.motherboardVersion, QStringLiteral("3.1"));
        QCOMPARE(seen.channelVersion, QStringLiteral("N/A"));
        QCOMPARE(seen.bootloaderVersion, QStringLiteral("N/A"));
    }

    void tv720WaitsLonger()
    {
        UpdaterRig rig(true);
        rig.machine->plug(usbDevice(identity(0x00F2, 9, QStringLiteral("TV720"), 0x04B4), 4, CommType::USB3));
        QTRY_COMPARE_WITH_TIMEOUT(rig.statusesWith(FoundText).size(), 1, FirstPollMs + RoomMs);
        QCOMPARE(rig.statusesWith(FoundText).first().timeout, 10000);
        const qint64 arrival = rig.statusesWith(FoundText).first().at;
        QTRY_COMPARE_WITH_TIMEOUT(rig.reports.size(), 1, FirmwareUpdater::TV720VersionWaitMs + RoomMs);
        QVERIFY2(rig.reports.first().at - arrival >= 9950,
                 qPrintable(QString::number(rig.reports.first().at - arrival)));
        QCOMPARE(rig.reports.first().seen.deviceType, 18);

        // An ordinary arrival after it waits 3000 ms again: the wait the
        // status line is shown for.
        plugInstrument(rig, sim::hlx58Profile(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(rig.statusesWith(FoundText).size(), 2, FirstPollMs + RoomMs);
        QCOMPARE(rig.statusesWith(FoundText).last().timeout, VersionWaitMs);
        const qint64 second = rig.statusesWith(FoundText).last().at;
        QTRY_COMPARE_WITH_TIMEOUT(rig.reports.size(), 3, VersionWaitMs + RoomMs);
        QVERIFY2(rig.reports.last().at - second >= VersionWaitMs - 50,
                 qPrintable(QString::number(rig.reports.last().at - second)));
    }

    void sameRecordTwiceIsQueriedOnce()
    {
        UpdaterRig rig;
        const auto hlx = plugInstrument(rig, sim::hlx58Profile(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(rig.statusesWith(FoundText).size(), 1, FirstPollMs + RoomMs);
        rig.machine->announceAgain(hlx);
        QTRY_COMPARE_WITH_TIMEOUT(rig.reports.size(), 1, VersionWaitMs + RoomMs);
        QTest::qWait(200);
        QCOMPARE(rig.reports.size(), 1);
        QCOMPARE(rig.statusesWith(FoundText).size(), 1);
        QCOMPARE(rig.opened, QStringList { hlx->uid() });
        QCOMPARE(commandsTo(rig, hlx->uid()).size(), 2);
        QCOMPARE(rig.updater->getAvailableDevices(nsUpdater::DeviceIdentifier::AssistedRotaryJoint).size(), 1);
    }

    void waitingForChannelsDropsOneReport()
    {
        UpdaterRig rig;
        rig.updater->setWaitingForChannels(true);
        const auto hlx = plugInstrument(rig, sim::hlx58Profile(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(rig.reports.size(), 1, FirstPollMs + VersionWaitMs + RoomMs);
        QVERIFY(!rig.updater->isWaitingForChannels());
        // The first report (the bootloader version) went; the second came in.
        QCOMPARE(rig.reports.first().seen.bootloaderVersion, QStringLiteral("N/A"));
        QCOMPARE(rig.reports.first().seen.motherboardVersion, QStringLiteral("2.5"));
    }

    void removalByUid()
    {
        UpdaterRig rig;
        const auto hlx = plugInstrument(rig, sim::hlx58Profile(), 5);
        // Another record of the same device (same uid), as a second report would give.
        plugInstrument(rig, sim::hlx58Profile(), 5);
        const auto nxl = plugInstrument(rig, sim::nxltv2Profile(), 6);
        auto lightSource = rig.machine->plug(usbDevice(identity(0xF57E, 1, QStringLiteral("Hybrid LED Driver")), 8));
        auto motherboard = rig.machine->plug(usbDevice(identity(0xF57E, 4, QStringLiteral("Acquisition Console")), 9));
        auto manager = rig.machine->plug(usbDevice(identity(0xF57E, 7, QStringLiteral("Memory Manager")), 10));
        // The three instruments, and the three devices the motherboard and
        // channel families query (they do not answer, but get a record).
        QTRY_COMPARE_WITH_TIMEOUT(rig.reports.size(), 6, FirstPollMs + VersionWaitMs + RoomMs);

        using nsUpdater::DeviceIdentifier;
        QCOMPARE(rig.updater->getAvailableDevices(DeviceIdentifier::LightSource),
                 (QList<QSharedPointer<MovraDeviceInfo>> { lightSource, motherboard }));
        QCOMPARE(rig.updater->getAvailableDevices(DeviceIdentifier::EEPROMMemoryManager),
                 QList<QSharedPointer<MovraDeviceInfo>> { manager });

        rig.machine->unplug(hlx);
        QTRY_COMPARE_WITH_TIMEOUT(rig.statusesWith(RemovedText).size(), 1, FirstPollMs + RoomMs);
        QCOMPARE(rig.statusesWith(RemovedText).first().timeout, 1500);
        QCOMPARE(rig.connected.size(), 2);
        for (const auto& c : qAsConst(rig.connected)) {
            QCOMPARE(c.uid, hlx->uid());
            QCOMPARE(c.type, 0);
            QVERIFY(!c.connected);
        }
        QVERIFY(rig.updater->getAvailableDevices(DeviceIdentifier::AssistedRotaryJoint).isEmpty());
        QCOMPARE(rig.updater->getAvailableDevices(DeviceIdentifier::KZR410),
                 QList<QSharedPointer<MovraDeviceInfo>> { nxl });

        // The next burst sends only the records that are left.
        rig.reports.clear();
        plugInstrument(rig, sim::pic32BootloaderProfile(), 11);
        // The photometry driver, the three queried ones and the new one.
        QTRY_COMPARE_WITH_TIMEOUT(rig.reports.size(), 5, FirstPollMs + VersionWaitMs + RoomMs);
        QVERIFY(rig.reportsOf(hlx->uid()).isEmpty());
    }

    void wrongPortNotice_data()
    {
        QTest::addColumn<bool>("userTold");
        QTest::newRow("the user is told") << true;
        QTest::newRow("no one to tell") << false;
    }

    // Told or not, the device is listed and gets no query.
    void wrongPortNotice()
    {
        QFETCH(bool, userTold);
        UpdaterRig rig;
        NoticeRecorder user;
        if (userTold)
            rig.updater->setNotices(&user);
        // A third-generation microscope driver on a plain USB port.
        rig.machine->plug(usbDevice(identity(0x00F1, 8, QStringLiteral("Microscope"), 0x0EB9), 4));
        QTRY_COMPARE_WITH_TIMEOUT(rig.updater->getAvailableDevices(nsUpdater::DeviceIdentifier::GQZ3).size(), 1,
                                  FirstPollMs + RoomMs);
        QCOMPARE(user.told, userTold ? QStringList { QStringLiteral("wrong port") } : QStringList());
        // Past a whole version wait: nothing more comes.
        QTest::qWait(VersionWaitMs + 600);
        QCOMPARE(user.told.size(), userTold ? 1 : 0);
        QVERIFY(rig.reports.isEmpty());
        QVERIFY(rig.opened.isEmpty());
        QVERIFY(rig.statuses.isEmpty());
    }

    void cameraPath_data()
    {
        QTest::addColumn<bool>("updateReset");
        QTest::newRow("unplugged") << false;
        // An update's reset drops only the device it resets; a camera is
        // never one of them.
        QTest::newRow("unplugged after an update's reset") << true;
    }

    void cameraPath()
    {
        QFETCH(bool, updateReset);
        UpdaterRig rig;
        FakeDevice description = FakeDevice::of(CommType::Camera, QStringLiteral("DMK 33UX249"));
        description.serialNumber = QStringLiteral("1A2B3C4D");
        description.uid = QStringLiteral("1A2B3C4D");
        const auto camera = rig.machine->plug(description);
        QTRY_COMPARE_WITH_TIMEOUT(rig.connected.size(), 1, FirstPollMs + RoomMs);
        QCOMPARE(rig.connected.first().type, 4);
        QCOMPARE(rig.connected.first().name, camera->name());
        QCOMPARE(rig.connected.first().uid, camera->uid());
        QVERIFY(rig.connected.first().connected);
        QCOMPARE(rig.statusesWith(CameraText).size(), 1);
        QCOMPARE(rig.statusesWith(CameraText).first().timeout, 3000);
        // Shown as it is asked to open: the camera transport takes the request in its thread.
        const QString opened = QStringLiteral("camera:open:1A2B3C4D");
        QVERIFY(rig.log.waitUntil([&] { return !rig.log.matching(opened).isEmpty(); }, StepWait::OnItsWayMs));
        QCOMPARE(rig.log.matching(opened).size(), 1);

        if (updateReset) {
            QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "clearAvailableDevices"));
            QCOMPARE(rig.updater->getAvailableDevices(nsUpdater::DeviceIdentifier::Camera).size(), 1);
            QCOMPARE(rig.connected.size(), 1);
        }
        rig.machine->unplug(camera);
        QTRY_COMPARE_WITH_TIMEOUT(rig.connected.size(), 2, FirstPollMs + RoomMs);
        QVERIFY(!rig.connected.last().connected);
        QCOMPARE(rig.connected.last().type, 4);
        QCOMPARE(rig.statusesWith(RemovedText).size(), 1);
        QVERIFY(rig.reports.isEmpty()); // no record, no burst
    }

    // The Ethernet microscope's version datagram goes to the Ethernet
    // devices whose version is not known yet, and to no other.
    void micVersionRelay()
    {
        UpdaterRig rig;
        auto fresh = DeviceRecordBuilder::ethernet(QStringLiteral("192.168.1.2"))
                         .name(QStringLiteral("Microscope Driver"))
                         .build();
        auto known = DeviceRecordBuilder::ethernet(QStringLiteral("192.168.2.2")).motherboardFirmware("1.2").build();
        auto usb = usbDevice(sim::hlx58Profile().application, 5).record();
        for (const auto& device : { fresh, known, usb })
            QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onDeviceInserted",
                                              Q_ARG(QSharedPointer<MovraDeviceInfo>, device)));
        // The Ethernet grabber gives no uid: the address stands for it.
        QCOMPARE(fresh->uid(), QStringLiteral("192.168.1.2"));

        QList<QPair<QSharedPointer<MovraDeviceInfo>, QByteArray>> relayed;
        connect(rig.updater.data(), &FirmwareUpdater::sendCommandReceivedToCommunicator, this,
                [&](QSharedPointer<MovraDeviceInfo> device, QByteArray data) {
                    relayed.append({ device, data });
                });
        const QByteArray version = QByteArray::fromHex("020500");
        QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onMicVersionReceived", Q_ARG(QByteArray, version)));
        QCOMPARE(relayed.size(), 1);
        QCOMPARE(relayed.first().first, fresh);
        QCOMPARE(relayed.first().second, version);
    }

    void unlistedCameraRemoval()
    {
        UpdaterRig rig;
        auto camera = DeviceRecordBuilder::on(CommType::Camera).build();
        QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onCameraRemoved",
                                          Q_ARG(QSharedPointer<MovraDeviceInfo>, camera)));
        QVERIFY(rig.connected.isEmpty());
        QCOMPARE(rig.statusesWith(RemovedText).size(), 1);
        QCOMPARE(rig.statusesWith(RemovedText).first().timeout, 1500);
        // An unlisted device goes without a word.
        QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onDeviceRemoved",
                                          Q_ARG(QSharedPointer<MovraDeviceInfo>, camera)));
        QCOMPARE(rig.statuses.size(), 1);
    }

    void startUpdate_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("motherboardPhase");
        QTest::addColumn<bool>("pic32File");
        QTest::addColumn<Start>("result");
        QTest::addColumn<QString>("communicator"); // "-" when none was asked for

        QTest::newRow("rotary joint") << "hlx58" << 0 << "HLX58_V2.6.hex" << false << false << Start::Started
                                      << "HLX58Communicator";
        QTest::newRow("YLQSA Gen2") << "ylqsa" << 22 << "YLQSA_V1.hex" << false << false << Start::Started
                                    << "HLX58Communicator";
        QTest::newRow("KZR410") << "nxltv2" << 1 << "NXLTV2_V3.2.hex" << false << true << Start::Started
                                << "NXLTV2Communicator";
        QTest::newRow("KOTW Gen3") << "kotw" << 23 << "KOTW_V1.hex" << false << true << Start::Started
                                   << "NXLTV2Communicator";
        QTest::newRow("PIC32 bootloader")
            << "pic32" << 3 << "Any_V1.hex" << false << true << Start::Started << "BootloaderPIC32Communicator";
        QTest::newRow("other bootloader")
            << "hlxboot" << 3 << "Any_V1.hex" << false << false << Start::Started << "BootloaderCommunicator";
        QTest::newRow("Sarvanti disk file")
            << "sarvanti" << 21 << "Sarvanti_Disk_V1.hex" << false << false << Start::Started << "HLX58Communicator";
        QTest::newRow("Sarvanti pulse file")
            << "sarvanti" << 21 << "Sarvanti_V1.hex" << false << false << Start::Started << "HKTRCommunicator";
        QTest::newRow("Sarvanti Gen2 disk file")
            << "sarvanti2" << 25 << "Gen2_Disk_V1.hex" << false << false << Start::Started << "HLX58Communicator";
        QTest::newRow("Sarvanti Gen2 driver file")
            << "sarvanti2" << 25 << "Gen2_V1.hex" << false << true << Start::Started << "NXLTV2Communicator";
        QTest::newRow("channel file on a bootloader")
            << "hlxboot" << 3 << "Movra-LS_Default_Firmware_V3.hex" << false << false << Start::FileNotAllowed << "-";
        QTest::newRow("channel file, unknown uid")
            << "nobody" << 3 << "DriverHybridChannel_V2.hex" << false << false << Start::FileNotAllowed << "-";
        QTest::newRow("unknown uid") << "nobody" << 0 << "HLX58_V2.6.hex" << false << false << Start::NoSuchDevice
                                     << "-";
        QTest::newRow("file missing") << "hlx58" << 0 << "" << false << false << Start::FileRefused
                                      << "HLX58Communicator";
        QTest::newRow("channel file on a motherboard")
            << "motherboard" << 17 << "Movra-LS_Default_Firmware_V3.hex" << false << false << Start::Started
            << "LightsourceChannelCommunicator";
        QTest::newRow("motherboard phase") << "motherboard" << 17 << "Movra-LS_Default_Firmware_V3.hex" << true << false
                                           << Start::Started << "MotherboardCommunicator";
        QTest::newRow("camera") << "camera" << 4 << "Camera.hex" << false << false << Start::NoSuchDevice << "-";
        QTest::newRow("FX3 in boot mode") << "fx3boot" << 20 << "Microscope_V1.img" << false << false << Start::Started
                                          << "BootCypressFX3Communicator";
        // Its board answers no bootloader command over the link, whatever
        // the phase would make of its type.
        QTest::newRow("two-colour microscope on Ethernet")
            << "ethernet" << 11 << "Movra-Microscope2_Firmware_V3.1.mcs" << false << false << Start::WrongLink << "-";
        QTest::newRow("microscope on Ethernet, motherboard phase")
            << "ethernet" << 11 << "Movra-Microscope2_Firmware_V3.1.mcs" << true << false << Start::WrongLink << "-";
    }
    void startUpdate()
    {
        QFETCH(QString, device);
        QFETCH(int, type);
        QFETCH(QString, fileName);
        QFETCH(bool, motherboardPhase);
        QFETCH(bool, pic32File);
        QFETCH(Start, result);
        QFETCH(QString, communicator);

        if (!m_table) {
            m_table.reset(new UpdaterRig);
            m_devices["hlx58"] = plugInstrument(*m_table, sim::hlx58Profile(), 5);
            m_devices["nxltv2"] = plugInstrument(*m_table, sim::nxltv2Profile(), 6);
            m_devices["pic32"] = plugInstrument(*m_table, sim::pic32BootloaderProfile(), 7);
            auto hlxBoot = sim::hlx58Profile();
            hlxBoot.hasApplication = false;
            m_devices["hlxboot"] = plugInstrument(*m_table, hlxBoot, 8);
            FakeMachine& machine = *m_table->machine;
            m_devices["ylqsa"] = machine.plug(usbDevice(identity(0xF410, 1, QStringLiteral("YLQSA Gen2")), 9));
            m_devices["kotw"] = machine.plug(usbDevice(identity(0xF724, 1, QStringLiteral("KOTW Gen3")), 10));
            m_devices["sarvanti"] = machine.plug(usbDevice(identity(0xF347, 1, QStringLiteral("Sarvanti Motor")), 11));
            m_devices["sarvanti2"] = machine.plug(usbDevice(identity(0xF348, 1, QStringLiteral("Sarvanti Gen2")), 12));
            m_devices["motherboard"] =
                machine.plug(usbDevice(identity(0xF57E, 4, QStringLiteral("Acquisition Console")), 13));
            // The FX3 bridge in its boot mode: recorded on arrival, updated
            // by the external programmer.
            m_devices["fx3boot"] = machine.plug(usbDevice(identity(0x00F3, 1, QStringLiteral("FX3"), 0x04B4), 14));
            FakeDevice camera = FakeDevice::of(CommType::Camera, QString());
            camera.uid = QStringLiteral("CAFE0001");
            m_devices["camera"] = machine.plug(camera);
            // The two-colour microscope as the Ethernet grabber and its
            // version reply leave it.
            auto ethernet = DeviceRecordBuilder::ethernet(QStringLiteral("192.168.1.250"))
                                .name(QStringLiteral("MicroscopeDual"))
                                .driverType(DriverType::MicroscopeDualDriver)
                                .build();
            QVERIFY(QMetaObject::invokeMethod(m_table->updater.data(), "onDeviceInserted",
                                              Q_ARG(QSharedPointer<MovraDeviceInfo>, ethernet)));
            m_devices["ethernet"] = ethernet;
            QTRY_COMPARE_WITH_TIMEOUT(m_table->reports.size(), 11, FirstPollMs + VersionWaitMs + RoomMs);
        }
        UpdaterRig& rig = *m_table;
        // A started update forgets the device it updates: list it again, as
        // the grabbers would when it comes back.
        rig.updater->setReadyToReceiveDevice();
        for (const auto& listed : qAsConst(m_devices))
            QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onDeviceInserted",
                                              Q_ARG(QSharedPointer<MovraDeviceInfo>, listed)));
        const QString uid = m_devices.contains(device) ? m_devices[device]->uid() : QStringLiteral("04D8-F999-0101-01");
        const QString path = fileName.isEmpty() ? m_dir.filePath(QStringLiteral("missing.hex"))
                                                : firmwareFile(m_dir, fileName, pic32File);

        const int asked = rig.updater->updateCommunicators.size();
        QSignalSpy sent(rig.updater.data(), &FirmwareUpdater::sendCommandToDevice);
        QCOMPARE(rig.updater->startUpdate(path, type, uid, motherboardPhase, false), result);
        if (result != Start::Started)
            QCOMPARE(sent.size(), 0);
        if (communicator == "-") {
            QCOMPARE(rig.updater->updateCommunicators.size(), asked);
        } else {
            QCOMPARE(rig.updater->updateCommunicators.size(), asked + 1);
            QCOMPARE(rig.updater->updateCommunicators.last(), communicator);
        }
    }

    // The USB re-find takes the one new device with the maker's mark (the
    // hyphen after the vendor id and the product id's first digit) on the
    // reset instrument's bus and port; another instrument is never taken,
    // and where two could be the reset one, neither is.
    void reFind_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("oldUid");
        QTest::addColumn<QString>("found");
        const QString old = QStringLiteral("04D8-F57E-0103-05");
        QTest::newRow("back on its bus and port") << QStringList { "04D8-F676-0103-06" } << old << "04D8-F676-0103-06";
        QTest::newRow("another product id of the maker")
            << QStringList { "04D8-F222-0103-07" } << old << "04D8-F222-0103-07";
        QTest::newRow("another instrument on another port") << QStringList { "04D8-F676-0104-07" } << old << "";
        QTest::newRow("another instrument on another bus") << QStringList { "04D8-F676-0203-07" } << old << "";
        QTest::newRow("another port listed first")
            << QStringList { "04D8-F333-0101-08", "04D8-F676-0103-06" } << old << "04D8-F676-0103-06";
        QTest::newRow("another port listed after")
            << QStringList { "04D8-F676-0103-06", "04D8-F333-0101-08" } << old << "04D8-F676-0103-06";
        QTest::newRow("two on its bus and port")
            << QStringList { "04D8-F676-0103-06", "04D8-F333-0103-08" } << old << "";
        QTest::newRow("without the maker's mark") << QStringList { "04B4-00F1-0103-07" } << old << "";
        QTest::newRow("nothing listed") << QStringList {} << old << "";
        QTest::newRow("no port read, one back") << QStringList { "04D8-F676-0100-06" } << "04D8-F57E-0100-05"
                                                << "04D8-F676-0100-06";
        QTest::newRow("no port read, two back")
            << QStringList { "04D8-F676-0100-06", "04D8-F333-0100-08" } << "04D8-F57E-0100-05"
            << "";
        QTest::newRow("old uid too short") << QStringList { "", "04D8" } << "04D8"
                                           << "";
        QTest::newRow("listed device without uid")
            << QStringList { "", "04D8-F676-0103-06" } << old << "04D8-F676-0103-06";
        QTest::newRow("listed uid too short") << QStringList { "04D8" } << old << "";
        QTest::newRow("listed uid without bus and port") << QStringList { "04D8-F676" } << old << "";
    }
    void reFind()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, oldUid);
        QFETCH(QString, found);
        UpdaterRig rig;
        for (const QString& uid : listed) {
            auto record = DeviceRecordBuilder::on(CommType::USB).uid(uid).build();
            QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onDeviceInserted",
                                              Q_ARG(QSharedPointer<MovraDeviceInfo>, record)));
        }
        QVERIFY(
            QMetaObject::invokeMethod(rig.updater.data(), "onReconnectToBootloaderReceived", Q_ARG(QString, oldUid)));
        if (found.isEmpty()) {
            QCOMPARE(rig.responses, (QList<Response> { { 113, 0, 10 }, { 113, 1, -1 } }));
            QVERIFY(rig.opened.isEmpty());
            QVERIFY(rig.reconnected.isEmpty());
        } else {
            QCOMPARE(rig.responses, (QList<Response> { { 113, 0, 10 } }));
            QCOMPARE(rig.opened, QStringList { found });
            QCOMPARE(rig.reconnected, QStringList { found });
        }
    }

    // Behind hubs the uid's port is the nearest hub's, and every hub has a
    // port 3: the re-find tells the reset instrument (bus 1, port 3) by its
    // bus and whole path, and by bus and port where either record has no
    // path.
    void reFindBehindHubs_data()
    {
        QTest::addColumn<QByteArray>("resetPath");
        QTest::addColumn<QList<Place>>("listed");
        QTest::addColumn<int>("found"); // index in listed, -1 for none
        const QByteArray hub1("\x01\x03", 2);
        const QByteArray hub4("\x04\x03", 2);
        QTest::newRow("same bus and port behind another hub")
            << hub1 << QList<Place> { { 1, 3, CommType::USB, hub4 } } << -1;
        QTest::newRow("same whole path") << hub1 << QList<Place> { { 1, 3, CommType::USB, hub1 } } << 0;
        QTest::newRow("behind another hub listed first")
            << hub1 << QList<Place> { { 1, 3, CommType::USB, hub4 }, { 1, 3, CommType::USB, hub1 } } << 1;
        QTest::newRow("behind another hub listed after")
            << hub1 << QList<Place> { { 1, 3, CommType::USB, hub1 }, { 1, 3, CommType::USB, hub4 } } << 0;
        QTest::newRow("same path on another bus") << hub1 << QList<Place> { { 2, 3, CommType::USB, hub1 } } << -1;
        QTest::newRow("listed without a path") << hub1 << QList<Place> { { 1, 3 } } << 0;
        QTest::newRow("without a path beside one behind another hub")
            << hub1 << QList<Place> { { 1, 3, CommType::USB, hub4 }, { 1, 3 } } << 1;
        QTest::newRow("reset one without a path")
            << QByteArray() << QList<Place> { { 1, 3, CommType::USB, hub4 } } << 0;
        QTest::newRow("reset one without a path, two back")
            << QByteArray() << QList<Place> { { 1, 3, CommType::USB, hub4 }, { 1, 3, CommType::USB, hub1 } } << -1;
    }
    void reFindBehindHubs()
    {
        QFETCH(QByteArray, resetPath);
        QFETCH(QList<Place>, listed);
        QFETCH(int, found);
        UpdaterRig rig;
        FakeDevice joint = usbDevice(QSharedPointer<sim::Instrument>::create(sim::hlx58Profile()), 5);
        joint.portPath = resetPath;
        const auto hlx = rig.machine->plug(joint);
        QVERIFY(rig.waitUntil([&] { return rig.reports.size() == 1; }, ReadWithinMs));
        QCOMPARE(hlx->uid().mid(10, 4), QStringLiteral("0103"));
        QCOMPARE(rig.updater->startUpdate(firmwareFile(m_dir, QStringLiteral("HLX58_V3.2.hex"), false), 0, hlx->uid(),
                                          false, false),
                 Start::Started);
        QStringList uids;
        QVERIFY(listArrivals(rig, 0x04D8, 0xF676, listed, &uids));
        QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onReconnectToBootloaderReceived",
                                          Q_ARG(QString, hlx->uid())));
        if (found < 0) {
            QVERIFY(rig.reconnected.isEmpty());
            QCOMPARE(rig.responses.last(), (Response { 113, 1, -1 }));
            QVERIFY(!rig.updater->isUpdating());
            QCOMPARE(rig.opened, QStringList { hlx->uid() });
        } else {
            QCOMPARE(rig.reconnected, QStringList { uids.at(found) });
            QCOMPARE(rig.opened, (QStringList { hlx->uid(), uids.at(found) }));
        }
    }

    // An update's reset takes away only the updated device, and its re-find
    // hands back only a device that came after the update started: an
    // instrument that was listed before never reset, whatever its uid,
    // serial number or type says.
    void reFindSkipsInstrumentsListedBefore_data()
    {
        QTest::addColumn<QString>("reFind");
        QTest::addColumn<bool>("listedBefore");
        for (const char* reFind : { "usb", "serial", "usb3" }) {
            QTest::addRow("%s, listed before", reFind) << reFind << true;
            QTest::addRow("%s, arrived during the update", reFind) << reFind << false;
        }
    }
    void reFindSkipsInstrumentsListedBefore()
    {
        QFETCH(QString, reFind);
        QFETCH(bool, listedBefore);
        UpdaterRig rig;
        const auto hlx = plugInstrument(rig, sim::hlx58Profile(), 5);
        // Listed with its record: no need to wait for its versions.
        QVERIFY(rig.waitUntil([&] { return rig.statusesWith(FoundText).size() == 1; }, FirstPollMs + RoomMs));
        const QString updatedUid = hlx->uid();

        // What the re-find looks for: the same hyphen and product-id digit
        // on the same bus and port, the same serial number with a
        // bootloader's product id, or an FX3 chip in boot mode on the same
        // bus and port.
        QSharedPointer<MovraDeviceInfo> other;
        if (reFind == "usb") {
            other = DeviceRecordBuilder::on(CommType::USB)
                        .name(QStringLiteral("Hybrid LED Driver"))
                        .uid(QStringLiteral("04D8-F57E-0103-07"))
                        .build();
        } else if (reFind == "serial") {
            other = DeviceRecordBuilder::on(CommType::Serial)
                        .pid(0x521F)
                        .serialNumber(QStringLiteral("IMU-0007"))
                        .uid(QStringLiteral("IMU-0007"))
                        .build();
        } else {
            other = DeviceRecordBuilder::usb(0x04B4, 0x00F3).uid(QStringLiteral("04B4-00F3-0103-07")).build();
        }
        const auto list = [&] {
            return QMetaObject::invokeMethod(rig.updater.data(), "onDeviceInserted",
                                             Q_ARG(QSharedPointer<MovraDeviceInfo>, other));
        };
        if (listedBefore)
            QVERIFY(list());
        QCOMPARE(rig.updater->startUpdate(firmwareFile(m_dir, QStringLiteral("HLX58_V3.0.hex"), false), 0, updatedUid,
                                          false, false),
                 Start::Started);
        if (!listedBefore)
            QVERIFY(list());
        // The reset dropped the updated device alone.
        const auto gone = [&] {
            QStringList uids;
            for (const UpdaterRig::Connected& c : qAsConst(rig.connected)) {
                if (!c.connected)
                    uids.append(c.uid);
            }
            return uids;
        };
        QCOMPARE(gone(), QStringList { updatedUid });

        if (reFind == "usb")
            QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onReconnectToBootloaderReceived",
                                              Q_ARG(QString, updatedUid)));
        else if (reFind == "serial")
            QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onReconnectToSerialBootloaderReceived",
                                              Q_ARG(QString, other->serialNumber())));
        else
            QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onReconnectToUSB3CommunicatorReceived"));
        if (listedBefore) {
            QVERIFY(rig.reconnected.isEmpty());
            QCOMPARE(rig.responses.last(), (Response { 113, 1, -1 }));
        } else {
            QCOMPARE(rig.reconnected, QStringList { other->uid() });
        }
        QCOMPARE(gone(), QStringList { updatedUid });
    }

    // The USB 3 driver's chip comes back running its boot programmer where
    // it was plugged: at the chip's speed on its bus and port, or at
    // SuperSpeed, which a USB 3 port shows as another bus with its own port
    // numbers. The device under update (on bus 1, port 3, below SuperSpeed)
    // stands for the chip.
    void usb3ReFind_data()
    {
        QTest::addColumn<QList<Place>>("listed");
        QTest::addColumn<int>("found"); // index in listed, -1 for none
        const CommType super = CommType::USB3;
        QTest::newRow("on its bus and port") << QList<Place> { { 1, 3 } } << 0;
        QTest::newRow("on another port") << QList<Place> { { 1, 4 } } << -1;
        QTest::newRow("on another bus") << QList<Place> { { 2, 3 } } << -1;
        QTest::newRow("another port listed first") << QList<Place> { { 1, 1 }, { 1, 3 } } << 1;
        QTest::newRow("two on its bus and port") << QList<Place> { { 1, 3 }, { 1, 3 } } << -1;
        QTest::newRow("at SuperSpeed, the same port number") << QList<Place> { { 2, 3, super } } << 0;
        QTest::newRow("at SuperSpeed, another port number") << QList<Place> { { 2, 1, super } } << 0;
        QTest::newRow("on its port beside one at SuperSpeed") << QList<Place> { { 2, 1, super }, { 1, 3 } } << 1;
        QTest::newRow("two at SuperSpeed") << QList<Place> { { 2, 3, super }, { 2, 1, super } } << -1;
        QTest::newRow("at SuperSpeed beside one at its speed on another port")
            << QList<Place> { { 1, 4 }, { 2, 1, super } } << 1;
        QTest::newRow("on its port beside two at SuperSpeed")
            << QList<Place> { { 2, 3, super }, { 1, 3 }, { 2, 1, super } } << 1;
    }
    void usb3ReFind()
    {
        QFETCH(QList<Place>, listed);
        QFETCH(int, found);
        UpdaterRig rig;
        const auto hlx = plugInstrument(rig, sim::hlx58Profile(), 5);
        QVERIFY(rig.waitUntil([&] { return rig.reports.size() == 1; }, ReadWithinMs));
        QCOMPARE(hlx->uid().mid(10, 4), QStringLiteral("0103"));
        QCOMPARE(rig.updater->startUpdate(firmwareFile(m_dir, QStringLiteral("HLX58_V3.1.hex"), false), 0, hlx->uid(),
                                          false, false),
                 Start::Started);
        QStringList uids;
        QVERIFY(listArrivals(rig, 0x04B4, 0x4720, listed, &uids));
        QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onReconnectToUSB3CommunicatorReceived"));
        if (found < 0) {
            QVERIFY(rig.reconnected.isEmpty());
            QCOMPARE(rig.responses.last(), (Response { 113, 1, -1 }));
            QVERIFY(!rig.updater->isUpdating());
        } else {
            QCOMPARE(rig.reconnected, QStringList { uids.at(found) });
            QVERIFY(rig.responses.last().status != nsFirmware::Error);
        }
        // Not opened: the boot programmer is driven by the external program.
        QCOMPARE(rig.opened, QStringList { hlx->uid() });
    }

    // The updated device already in its bootloader, dropped from the list
    // as its update starts, is where the update left it after every end
    // that is not a success: read again, with its row, and updated again
    // however often that fails. Once it has been heard gone, it is not.
    void droppedDeviceReadAgain_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("stays plugged") << "nothing";
        QTest::newRow("unplugged during the update") << "unplugged";
        // Listed again by its transport while dropped: it is read once.
        QTest::newRow("announced again during the update") << "announced again";
    }
    void droppedDeviceReadAgain()
    {
        QFETCH(QString, meanwhile);
        const bool unplugged = meanwhile == QLatin1String("unplugged");
        UpdaterRig rig;
        // Its programming is never acknowledged: each update runs until the
        // test ends it.
        auto bootloader = QSharedPointer<sim::Instrument>::create(sim::pic32BootloaderProfile());
        bootloader->dropProgrammingAcks(1, 100000);
        const auto updated = rig.machine->plug(usbDevice(bootloader, 7));
        QVERIFY(rig.waitUntil([&] { return rig.reports.size() == 1; }, ReadWithinMs));
        const QString image = firmwareFile(m_dir, QStringLiteral("Any_V3.3.hex"), true);

        for (int round = 1; round <= 3; ++round) {
            QCOMPARE(
                rig.updater->startUpdate(image, nsUpdater::DeviceIdentifier::Bootloader, updated->uid(), false, false),
                Start::Started);
            const int rows = rig.reportsOf(updated->uid()).size();
            QVERIFY(rig.updater->getAvailableDevices(nsUpdater::DeviceIdentifier::Bootloader).isEmpty());
            // Another device arrives meanwhile, held back until the end: when
            // it is listed, what its transport said of the updated device
            // before was heard.
            if (unplugged)
                rig.machine->unplug(updated);
            else if (meanwhile == QLatin1String("announced again"))
                rig.machine->announceAgain(updated);
            const auto late = rig.machine->plug(usbDevice(identity(0xF222, 1, QStringLiteral("KZR410")), 30 + round));
            QTRY_COMPARE_WITH_TIMEOUT(
                rig.updater->getAvailableDevices(nsUpdater::DeviceIdentifier::KZR410).contains(late), true,
                FirstPollMs + RoomMs);
            QVERIFY(rig.updater->isUpdating());
            rig.updater->stopUpdate();
            // Both are read in one burst, reported in one go.
            QVERIFY(rig.waitUntil([&] { return !rig.reportsOf(late->uid()).isEmpty(); }, ReadWithinMs));
            if (unplugged) {
                QCOMPARE(rig.reportsOf(updated->uid()).size(), rows);
                QCOMPARE(rig.updater->startUpdate(image, nsUpdater::DeviceIdentifier::Bootloader, updated->uid(), false,
                                                  false),
                         Start::NoSuchDevice);
                return;
            }
            QCOMPARE(rig.reportsOf(updated->uid()).size(), rows + 1);
            QCOMPARE(rig.reportsOf(updated->uid()).last().seen.deviceType,
                     int(nsUpdater::DeviceIdentifier::Bootloader));
            QCOMPARE(rig.updater->getAvailableDevices(nsUpdater::DeviceIdentifier::Bootloader),
                     QList<QSharedPointer<MovraDeviceInfo>> { updated });
            rig.machine->unplug(late);
        }
    }

    // A file the reader refuses: nothing reaches the device, the reader's
    // reason is kept for the box, and a downloaded file goes.
    void refusedFile_data()
    {
        QTest::addColumn<bool>("serverMode");
        QTest::newRow("downloaded") << true;
        QTest::newRow("chosen by the user") << false;
    }
    void refusedFile()
    {
        QFETCH(bool, serverMode);
        UpdaterRig rig;
        const auto hlx = plugInstrument(rig, sim::hlx58Profile(), 5);
        // Listed with its record: no need to wait for its versions.
        QVERIFY(rig.waitUntil([&] { return rig.statusesWith(FoundText).size() == 1; }, FirstPollMs + RoomMs));
        QByteArray content = IntelHex::file({ { 0u, pseudoRandomBytes(32, 3) } });
        // The first record's checksum, one off.
        const int checksumAt = content.indexOf("\r\n") - 2;
        const char last = content.at(checksumAt + 1);
        content[checksumAt + 1] = last == '0' ? '1' : '0';
        const QString path = m_dir.filePath(QStringLiteral("Movra-HLX58_Firmware_V3.1.hex"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        QSignalSpy sent(rig.updater.data(), &FirmwareUpdater::sendCommandToDevice);
        QCOMPARE(rig.updater->startUpdate(path, 0, hlx->uid(), false, serverMode), Start::FileRefused);
        QCOMPARE(sent.size(), 0);
        QVERIFY(rig.responses.isEmpty());
        QCOMPARE(rig.updater->fileRefusal(), QStringLiteral("Line 1: bad record checksum"));
        QCOMPARE(QFile::exists(path), !serverMode);
        QVERIFY(rig.connected.isEmpty());
    }

    // A follow-up start made from inside the running communicator's own
    // report, once its device may be received again (as before the USB3
    // driver's update), replaces it; it must outlive the call it is still in.
    void replacedCommunicatorOutlivesItsOwnCall()
    {
        UpdaterRig rig;
        const auto hlx = plugInstrument(rig, sim::hlx58Profile(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(rig.reports.size(), 1, FirstPollMs + VersionWaitMs + RoomMs);
        const QString file = firmwareFile(m_dir, QStringLiteral("HLX58_V2.7.hex"), false);

        auto nested = Start(-1);
        bool started = false;
        connect(rig.updater.data(), &FirmwareUpdater::sendDeviceResponseToView, this,
                [&](char msg, nsFirmware::MessageStatus, int progress) {
                    if (started || msg != nsFirmware::ReconnectToBootloader || progress != 5)
                        return;
                    started = true;
                    rig.updater->setReadyToReceiveDevice();
                    nested = rig.updater->startUpdate(file, 0, hlx->uid(), false, false);
                });
        QCOMPARE(rig.updater->startUpdate(file, 0, hlx->uid(), false, false), Start::Started);
        QCOMPARE(nested, Start::Started);
        QCOMPARE(rig.updater->madeForUpdates.size(), 2);
        QVERIFY(rig.updater->madeForUpdates.at(0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!rig.updater->madeForUpdates.at(0));
        QVERIFY(rig.updater->madeForUpdates.at(1));
        // The first report is the old communicator's, the second the new
        // one's; once replaced, the old one reaches the widget no more.
        QCOMPARE(rig.responses, (QList<Response> { { 113, 0, 5 }, { 113, 0, 5 } }));
        QCOMPARE(rig.progressLines, QStringList { "Resetting to bootloader..." });
    }

    void updateFirmwareOncePerDevice()
    {
        UpdaterRig rig;
        auto hlxInstrument = QSharedPointer<sim::Instrument>::create(sim::hlx58Profile());
        auto twinInstrument = QSharedPointer<sim::Instrument>::create(sim::hlx58Profile());
        const auto hlx = rig.machine->plug(usbDevice(hlxInstrument, 5));
        rig.machine->plug(usbDevice(twinInstrument, 5));
        QTRY_COMPARE_WITH_TIMEOUT(rig.reports.size(), 2, FirstPollMs + VersionWaitMs + RoomMs);
        const QString file = firmwareFile(m_dir, QStringLiteral("HLX58_V2.8.hex"), false);

        QCOMPARE(rig.updater->startUpdate(file, 0, hlx->uid(), false, true), Start::Started);
        QTRY_VERIFY(commandsTo(rig, hlx->uid()).contains(QStringLiteral("0600ffffffffffff")));
        QTest::qWait(200);
        QCOMPARE(commandsTo(rig, hlx->uid()).count(QStringLiteral("0600ffffffffffff")), 1);
        QCOMPARE(rig.responses, (QList<Response> { { 113, 0, 5 } }));
        // The later of the two records is the one updated.
        QCOMPARE(twinInstrument->mode(), sim::Instrument::Mode::Bootloader);
        QCOMPARE(hlxInstrument->mode(), sim::Instrument::Mode::Application);
    }

    // While an update runs every start is refused, nothing is made or sent
    // for it, and a device that arrives is listed but not read. Once the
    // update has ended, that device is read and can be updated. The update
    // is a bootloader's, or the USB 3 driver's through the external
    // programmer, caught between its two stages (the boot programmer loaded
    // into the chip's RAM, the chip not found again yet) or in its second
    // (the firmware written to the chip's I2C memory). An update that does
    // not succeed leaves the chip it found again where it was: still
    // plugged, it is read as well and can be updated again; unplugged, it
    // does not come back.
    void startRefusedWhileUpdating_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("end");
        QTest::newRow("Force Exit") << "bootloader"
                                    << "force exit";
        QTest::newRow("device not found again") << "bootloader"
                                                << "not found again";
        QTest::newRow("USB 3 driver between its stages, Force Exit") << "between stages"
                                                                     << "force exit";
        QTest::newRow("USB 3 driver between its stages, not found again") << "between stages"
                                                                          << "not found again";
        QTest::newRow("USB 3 driver's second stage, Force Exit") << "second stage"
                                                                 << "force exit";
        QTest::newRow("USB 3 driver's second stage, its program crashed") << "second stage"
                                                                          << "program crashed";
        QTest::newRow("USB 3 driver's second stage, its program timed out") << "second stage"
                                                                            << "program timed out";
        QTest::newRow("USB 3 driver between its stages, the second cannot start") << "between stages"
                                                                                  << "second cannot start";
        QTest::newRow("USB 3 driver's second stage, the chip unplugged, then its program crashed")
            << "second stage"
            << "unplugged, program crashed";
    }
    void startRefusedWhileUpdating()
    {
        QFETCH(QString, running);
        QFETCH(QString, end);
        const bool usb3Driver = running != QLatin1String("bootloader");
        // The stand-in for the FX3 download program, in the folder "scripts"
        // where the program looks for it.
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString previous = QDir::currentPath();
        const auto back = qScopeGuard([&previous] { QDir::setCurrent(previous); });
        QVERIFY(QDir::setCurrent(work.path()));
        const QString program = QLatin1String(BootCypressFX3Communicator::Program);
        QVERIFY(ProgrammerScripts::install(work.path(), program, ProgrammerScripts::Behaviour::Succeeds));

        UpdaterRig rig;
        QSharedPointer<MovraDeviceInfo> updated;
        QString image;
        int type = 0;
        if (usb3Driver) {
            // The driver's chip in its boot mode.
            updated = rig.machine->plug(usbDevice(identity(0x00F3, 1, QStringLiteral("FX3"), 0x04B4), 14));
            image = m_dir.filePath(QStringLiteral("Movra-USB3_Firmware_V1.2.img"));
            type = nsUpdater::DeviceIdentifier::USB3Driver;
        } else {
            // A bootloader updated where it is, whose programming is never
            // acknowledged: the update runs on, and no re-find comes that
            // could take the late device for it.
            auto bootloader = QSharedPointer<sim::Instrument>::create(sim::pic32BootloaderProfile());
            bootloader->dropProgrammingAcks(1, 1000);
            updated = rig.machine->plug(usbDevice(bootloader, 7));
            image = firmwareFile(m_dir, QStringLiteral("Any_V3.2.hex"), true);
            type = nsUpdater::DeviceIdentifier::Bootloader;
        }
        QVERIFY(rig.waitUntil([&] { return rig.reports.size() == 1; }, ReadWithinMs));
        const QString driver = firmwareFile(m_dir, QStringLiteral("NXLTV2_V3.4.hex"), true);
        QCOMPARE(rig.updater->startUpdate(image, type, updated->uid(), false, false), Start::Started);
        QVERIFY(rig.updater->isUpdating());
        QPointer<AbstractFirmwareCommunicator> updating = rig.updater->madeForUpdates.last();
        QVERIFY(updating);
        const int found = rig.statusesWith(FoundText).size();

        QSharedPointer<MovraDeviceInfo> bootProgrammer;
        if (usb3Driver) {
            // The wait for the chip lasts until the test ends it, however
            // long the devices below take to be found.
            updating->setReconnectDelayOverride(HeldWaitMs);
            // The RAM stage ended: the chip is dropped from the list, to come
            // back running the boot programmer.
            QVERIFY(rig.waitUntil(
                [&] {
                    return std::any_of(
                        rig.connected.cbegin(), rig.connected.cend(),
                        [&](const UpdaterRig::Connected& c) { return c.uid == updated->uid() && !c.connected; });
                },
                RoomMs));
            QCOMPARE(ProgrammerScripts::runs(work.path(), program).size(), 1);
            QVERIFY(rig.updater->isUpdating());
            rig.machine->unplug(updated);
            if (running == QLatin1String("second stage") || end != QLatin1String("not found again")) {
                // It comes back, and is listed but not read either.
                bootProgrammer = rig.machine->plug(usbDevice(identity(0x4720, 1, QStringLiteral("FX3"), 0x04B4), 15));
                QTRY_VERIFY_WITH_TIMEOUT(
                    rig.updater->getAvailableDevices(nsUpdater::DeviceIdentifier::USB3Driver).contains(bootProgrammer),
                    FirstPollMs + RoomMs);
                QCOMPARE(rig.statusesWith(FoundText).size(), found);
                QVERIFY(rig.updater->isUpdating());
            }
            if (running == QLatin1String("second stage")) {
                // The reconnect wait ends at once: the boot programmer is
                // found again and the I2C stage starts, its program running
                // on until it is cut off.
                QVERIFY(ProgrammerScripts::install(work.path(), program, ProgrammerScripts::Behaviour::Sleeps));
                updating->fireRunningTimersForTests();
                QCOMPARE(rig.reconnected, QStringList { bootProgrammer->uid() });
                QTRY_COMPARE_WITH_TIMEOUT(ProgrammerScripts::runs(work.path(), program).size(), 1, RoomMs);
                QCOMPARE(ProgrammerScripts::runs(work.path(), program).first(),
                         (QStringList { "-i", image, "-t", "I2C" }));
                QVERIFY(ProgrammerScripts::isProcessAlive(ProgrammerScripts::lastPid(work.path(), program)));
                QVERIFY(rig.updater->isUpdating());
            }
        }

        const auto late = plugInstrument(rig, sim::nxltv2Profile(), 6);
        QTRY_COMPARE_WITH_TIMEOUT(rig.updater->getAvailableDevices(nsUpdater::DeviceIdentifier::KZR410).size(), 1,
                                  ReadWithinMs);
        QCOMPARE(rig.statusesWith(FoundText).size(), found); // listed, not read

        const int made = rig.updater->updateCommunicators.size();
        QSignalSpy sent(rig.updater.data(), &FirmwareUpdater::sendCommandToDevice);
        QCOMPARE(rig.updater->startUpdate(image, type, updated->uid(), false, false), Start::UpdateRunning);
        if (bootProgrammer)
            QCOMPARE(rig.updater->startUpdate(image, type, bootProgrammer->uid(), false, false), Start::UpdateRunning);
        QCOMPARE(rig.updater->startUpdate(driver, 1, late->uid(), false, false), Start::UpdateRunning);
        QCOMPARE(rig.updater->updateCommunicators.size(), made);
        QCOMPARE(sent.size(), 0);
        // The running update goes on.
        QVERIFY(updating && updating->isUpdating());
        if (running == QLatin1String("second stage"))
            QVERIFY(ProgrammerScripts::isProcessAlive(ProgrammerScripts::lastPid(work.path(), program)));

        const auto failed = [&] {
            return rig.waitUntil([&] { return !rig.responses.isEmpty() && rig.responses.last().status == 1; }, RoomMs);
        };
        const bool chipUnplugged = end.startsWith(QLatin1String("unplugged"));
        if (chipUnplugged) {
            rig.machine->unplug(bootProgrammer);
            QTRY_VERIFY_WITH_TIMEOUT(
                !rig.updater->getAvailableDevices(nsUpdater::DeviceIdentifier::USB3Driver).contains(bootProgrammer),
                FirstPollMs + RoomMs);
        }
        if (end == QLatin1String("force exit")) {
            rig.updater->stopUpdate();
        } else if (end.endsWith(QLatin1String("program crashed"))) {
            QCOMPARE(::kill(pid_t(ProgrammerScripts::lastPid(work.path(), program)), SIGKILL), 0);
            QVERIFY(failed());
            QCOMPARE(rig.responses.last(), (Response { 3, 1, 100 }));
        } else if (end == QLatin1String("program timed out")) {
            QVERIFY(QMetaObject::invokeMethod(updating, "onDownloadTimeout"));
            QCOMPARE(rig.responses.last(), (Response { 3, 1, 100 }));
            QVERIFY(!ProgrammerScripts::isProcessAlive(ProgrammerScripts::lastPid(work.path(), program)));
        } else if (end == QLatin1String("second cannot start")) {
            // The program is gone when the reconnect wait ends and the boot
            // programmer is found again.
            QVERIFY(QFile::remove(work.path() + program));
            updating->fireRunningTimersForTests();
            QCOMPARE(rig.reconnected, QStringList { bootProgrammer->uid() });
            QVERIFY(failed());
            QCOMPARE(rig.responses.last(), (Response { 3, 1, 100 }));
        } else if (usb3Driver) {
            // The reconnect wait ends, and the chip is not back.
            updating->fireRunningTimersForTests();
            QCOMPARE(rig.responses.last(), (Response { 113, 1, -1 }));
        } else {
            QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onReconnectToUSB3CommunicatorReceived"));
        }
        QVERIFY(!rig.updater->isUpdating());
        const bool chipStays = bootProgrammer && !chipUnplugged;
        const QString chip = bootProgrammer ? bootProgrammer->uid() : QString();
        QVERIFY(rig.waitUntil(
            [&] { return !rig.reportsOf(late->uid()).isEmpty() && (!chipStays || !rig.reportsOf(chip).isEmpty()); },
            ReadWithinMs));
        QCOMPARE(rig.reportsOf(late->uid()).first().seen.motherboardVersion, QStringLiteral("3.1"));
        if (chipUnplugged) {
            // Read in the same burst as the late device, had it come back.
            QVERIFY(rig.reportsOf(chip).isEmpty());
            QCOMPARE(rig.updater->startUpdate(image, type, chip, false, false), Start::NoSuchDevice);
        }
        if (chipStays) {
            // The chip running its boot programmer has its row again, and
            // its update starts over at the I2C stage.
            const auto seen = rig.reportsOf(chip).first().seen;
            QCOMPARE(seen.deviceType, int(nsUpdater::DeviceIdentifier::USB3Driver));
            QCOMPARE(seen.name, QStringLiteral("USB3 Communication"));
            QVERIFY(ProgrammerScripts::install(work.path(), program, ProgrammerScripts::Behaviour::Succeeds));
            QCOMPARE(rig.updater->startUpdate(image, type, chip, false, false), Start::Started);
            QVERIFY(rig.waitUntil([&] { return rig.responses.last() == Response { 3, 2, 100 }; }, RoomMs));
            QCOMPARE(ProgrammerScripts::runs(work.path(), program),
                     (QList<QStringList> { { "-i", image, "-t", "I2C" } }));
        }
        QCOMPARE(rig.updater->startUpdate(driver, 1, late->uid(), false, false), Start::Started);
    }

    // A re-find that finds nothing ends the update as an error of its
    // communicator does, whichever way the device was to come back: the
    // failure is reported once, the communicator's timers are stopped and
    // nothing more goes to the device.
    void reFindFailureEndsTheUpdate_data()
    {
        QTest::addColumn<QString>("reFind");
        QTest::newRow("USB") << "usb";
        QTest::newRow("serial") << "serial";
        QTest::newRow("USB3") << "usb3";
    }
    void reFindFailureEndsTheUpdate()
    {
        QFETCH(QString, reFind);
        UpdaterRig rig;
        const auto hlx = plugInstrument(rig, sim::hlx58Profile(), 5);
        QVERIFY(rig.waitUntil([&] { return rig.reports.size() == 1; }, ReadWithinMs));
        QCOMPARE(rig.updater->startUpdate(firmwareFile(m_dir, QStringLiteral("HLX58_V3.3.hex"), false), 0, hlx->uid(),
                                          false, false),
                 Start::Started);
        QPointer<AbstractFirmwareCommunicator> communicator = rig.updater->madeForUpdates.last();
        QVERIFY(communicator && communicator->isUpdating());
        // What goes out from now on, as the updater sends it.
        QSignalSpy sent(rig.updater.data(), &FirmwareUpdater::sendCommandToDevice);
        QSignalSpy sentControl(rig.updater.data(), &FirmwareUpdater::sendCtrlCmdToDevice);

        if (reFind == QLatin1String("usb"))
            QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onReconnectToBootloaderReceived",
                                              Q_ARG(QString, hlx->uid())));
        else if (reFind == QLatin1String("serial"))
            QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onReconnectToSerialBootloaderReceived",
                                              Q_ARG(QString, QStringLiteral("IMU-0007"))));
        else
            QVERIFY(QMetaObject::invokeMethod(rig.updater.data(), "onReconnectToUSB3CommunicatorReceived"));
        QCOMPARE(rig.responses.last(), (Response { 113, 1, -1 }));
        QVERIFY(!rig.updater->isUpdating());
        QVERIFY(communicator && !communicator->isUpdating());

        // What its timers would run, run now: nothing, since none runs.
        const int reported = rig.responses.size();
        communicator->fireRunningTimersForTests();
        QCOMPARE(rig.responses.size(), reported);
        QCOMPARE(sent.size(), 0);
        QCOMPARE(sentControl.size(), 0);
        QVERIFY(rig.reconnected.isEmpty());
    }

    void cleanupTestCase() { m_table.reset(); }

private:
    QScopedPointer<UpdaterRig> m_table;
    QMap<QString, QSharedPointer<MovraDeviceInfo>> m_devices;
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestFirmwareUpdater)
#include "tst_firmwareupdater.moc"
