#include "tests/support/EveryDeviceType.h"
#include "tests/support/MotherboardRoad.h"
#include "tests/support/RoadSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using Response = UpdaterRig::Response;

namespace {

const Response Done { 4, 2, 100 };
const Response NotFoundAgain { 113, 1, -1 };
// A reset wait that the test ends itself, once the bus is as it wants it.
constexpr int HeldWaitMs = 10 * 60 * 1000;
// A look of the USB grabber, and room for a loaded machine.
constexpr int ListedWithinMs = 1500 + 10000;

bool isListed(const UpdaterRig& rig, const QString& uid)
{
    for (int type : TestDeviceTypes::everyDeviceType()) {
        for (const auto& device : rig.updater->getAvailableDevices(nsUpdater::DeviceIdentifier(type))) {
            if (device->uid() == uid)
                return true;
        }
    }
    return false;
}

const QString AnotherPort = QStringLiteral("another port");
const QString BehindAnotherHub = QStringLiteral("behind another hub");

sim::InstrumentProfile otherProfile(const QString& other)
{
    if (other == QLatin1String("PIC32 bootloader"))
        return sim::pic32BootloaderProfile();
    sim::InstrumentProfile joint = sim::hlx58Profile();
    joint.hasApplication = other != QLatin1String("joint in its bootloader");
    return joint;
}

} // namespace

// Two instruments on the simulated USB bus under the whole program: a
// light-source motherboard and a rotary joint whose uids share the hyphen
// and the product id's first digit, by which a reset device is found again.
// Updating one leaves the other listed with its record, never hands it the
// firmware, and the other can be updated next.
class TestRoadNeighbours : public QObject
{
    Q_OBJECT

    // The update ended: an error, or a success after the first `after`
    // step reports.
    static bool ended(const UpdaterRig& rig, int after)
    {
        for (int i = after; i < rig.responses.size(); ++i) {
            if (rig.responses.at(i).status == nsFirmware::Error || rig.responses.at(i) == Done)
                return true;
        }
        return false;
    }

    static bool disconnectedOnce(const UpdaterRig& rig, const QString& uid)
    {
        for (const UpdaterRig::Connected& c : rig.connected) {
            if (c.uid == uid && !c.connected)
                return true;
        }
        return false;
    }

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void oneUpdatedTheOtherKept()
    {
        QTemporaryDir dir;
        auto bus = QSharedPointer<SimUsbBus>::create();
        auto lightSource = std::make_unique<UsbMotherboard>(bus, sim::lightSourceMotherboard(3), 3, 5);
        auto joint = std::make_unique<UsbInstrument>(bus, road::profileOf(QStringLiteral("HLX58")), 2, 6);
        auto rig = std::make_unique<UpdaterRig>(simulatedUsbTransports(bus).shared());
        const QString lightSourceUid = lightSource->uid();
        const QString jointUid = joint->uid();
        // What the re-find compares cannot tell the two apart.
        QCOMPARE(lightSourceUid.mid(4, 2), jointUid.mid(4, 2));
        QVERIFY(rig->waitUntil(
            [&] { return !rig->reportsOf(lightSourceUid).isEmpty() && !rig->reportsOf(jointUid).isEmpty(); },
            road::FoundAndReadMs));
        const nsUpdater::DeviceCommunicationInfo found = rig->reportsOf(lightSourceUid).last().seen;
        QCOMPARE(found.deviceType, int(nsUpdater::LightSource));

        // The joint updated: reset, found again in its bootloader, programmed.
        const QList<IntelHex::Segment> jointImage = road::imageOf(QStringLiteral("HLX58"));
        const QString jointFile = road::writeFile(dir.filePath(QStringLiteral("Firmware_V9.9.hex")), jointImage);
        const int reportsBefore = rig->reports.size();
        QCOMPARE(rig->updater->startUpdate(jointFile, 0, jointUid, false, false),
                 FirmwareUpdater::StartResult::Started);
        QVERIFY(rig->waitUntil([&] { return ended(*rig, 0); }, road::UpdateMs));
        QCOMPARE(rig->responses.last(), Done);
        QCOMPARE(rig->reconnected.size(), 1);
        QVERIFY(rig->reconnected.first().startsWith(QLatin1String("04D8-F676")));
        sim::Instrument& jointCore = joint->core();
        QVERIFY(joint->waitUntil([&] { return jointCore.jumped(); }, StepWait::OnItsWayMs));
        QCOMPARE(jointCore.eraseCount(), 1);

        // The light source took no part: it stays listed, keeps its row
        // (never reported gone) and its record, sent again when the joint's
        // return ends a burst.
        QCOMPARE(lightSource->core().resets(), 0);
        QCOMPARE(lightSource->core().mode(), sim::Instrument::Mode::Application);
        QVERIFY(!disconnectedOnce(*rig, lightSourceUid));
        QVERIFY(disconnectedOnce(*rig, jointUid));
        QVERIFY(joint->waitUntil([&] { return joint->uid() != jointUid && joint->enumerations() == 3; },
                                 StepWait::OnItsWayMs));
        const QString jointBack = joint->uid();
        QVERIFY(rig->waitUntil([&] { return !rig->reportsOf(jointBack).isEmpty(); }, road::FoundAndReadMs));
        bool lightSourceSentAgain = false;
        for (int i = reportsBefore; i < rig->reports.size(); ++i)
            lightSourceSentAgain = lightSourceSentAgain || rig->reports.at(i).seen.uid == lightSourceUid;
        QVERIFY(lightSourceSentAgain);
        bool stillListed = false;
        for (const auto& device : rig->updater->getAvailableDevices(nsUpdater::LightSource))
            stillListed = stillListed || device->uid() == lightSourceUid;
        QVERIFY(stillListed);

        // Then the light source's motherboard: the joint, listed before this
        // update and matching the old uid just as well, is left alone.
        const int stepsBefore = rig->responses.size();
        const QByteArray image = mbroad::imageBytes(1536, 31);
        const QString motherboardFile = mbroad::writeHex(dir.filePath("Movra-Motherboard_Firmware_V3.2.hex"), image);
        QCOMPARE(rig->updater->startUpdate(motherboardFile, found.deviceType, lightSourceUid, true, false),
                 FirmwareUpdater::StartResult::Started);
        QVERIFY(rig->waitUntil([&] { return ended(*rig, stepsBefore); }, mbroad::UpdateMs));
        QCOMPARE(rig->responses.last(), Done);
        QCOMPARE(rig->reconnected.size(), 2);
        QVERIFY(rig->reconnected.last() != jointBack);
        QCOMPARE(lightSource->core().resets(), 1);
        QVERIFY(lightSource->waitUntil([&] { return lightSource->core().motherboardJumped(); }, StepWait::OnItsWayMs));
        QCOMPARE(lightSource->core().flashBytes().left(image.size()).toHex(), image.toHex());
        QCOMPARE(jointCore.eraseCount(), 1);
        QCOMPARE(joint->enumerations(), 3);
        QCOMPARE(joint->uid(), jointBack);
        QVERIFY(!disconnectedOnce(*rig, jointBack));

        rig.reset();
        joint.reset();
        lightSource.reset();
    }

    // While the rotary joint under update resets, another instrument of the
    // maker arrives on another port, or at the same port of another hub on
    // the bus (its uid then has the joint's bus and port): plugged, or one
    // that enumerates again. The joint is found again where it was plugged,
    // whichever of the two is listed first, and the other is never erased,
    // programmed or reset; a joint that never comes back ends the update in
    // an error, never in another instrument's success.
    void anotherInstrumentDuringTheResetWait_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("place");
        const char* const others[] = { "joint in its bootloader", "PIC32 bootloader", "joint in its application" };
        QTest::addRow("joint in its bootloader, listed after the joint's return") << "joint in its bootloader"
                                                                                  << "joint first" << AnotherPort;
        for (const char* other : others)
            QTest::addRow("%s, listed before the joint's return", other) << other << "other first" << AnotherPort;
        for (const char* other : others)
            QTest::addRow("%s, the joint never back", other) << other << "joint never back" << AnotherPort;
        // A bootloader is what an update would program, were it taken.
        const char* const orders[][2] = { { "listed after the joint's return", "joint first" },
                                          { "listed before the joint's return", "other first" },
                                          { "the joint never back", "joint never back" } };
        for (const auto& order : orders) {
            QTest::addRow("joint in its bootloader behind another hub, %s", order[0])
                << "joint in its bootloader" << order[1] << BehindAnotherHub;
        }
    }
    void anotherInstrumentDuringTheResetWait()
    {
        QFETCH(QString, other);
        QFETCH(QString, order);
        QFETCH(QString, place);
        const bool behindHubs = place == BehindAnotherHub;
        QTemporaryDir dir;
        auto bus = QSharedPointer<SimUsbBus>::create();
        // Behind hubs: both at port 2 of a hub, the joint's on root port 1
        // and the other's on root port 4.
        auto joint = std::make_unique<UsbInstrument>(bus, road::profileOf(QStringLiteral("HLX58")), 2, 5,
                                                     behindHubs ? QList<quint8> { 1 } : QList<quint8> {});
        auto rig = std::make_unique<UpdaterRig>(simulatedUsbTransports(bus).shared());
        QVERIFY(rig->waitUntil([&] { return !rig->reports.isEmpty(); }, road::FoundAndReadMs));
        const nsUpdater::DeviceCommunicationInfo found = rig->reports.first().seen;
        QCOMPARE(found.uid, joint->uid());
        sim::Instrument& jointCore = joint->core();
        // The joint leaves the bus at its reset and is back when the test says.
        jointCore.setVanishesAfterReset(true);
        rig->updater->reconnectDelayMs = HeldWaitMs;

        const QList<IntelHex::Segment> image = road::imageOf(QStringLiteral("HLX58"));
        const QString path = road::writeFile(dir.filePath(QStringLiteral("Firmware_V9.9.hex")), image);
        QCOMPARE(rig->updater->startUpdate(path, found.deviceType, found.uid, false, false),
                 FirmwareUpdater::StartResult::Started);
        QPointer<AbstractFirmwareCommunicator> updating = rig->updater->madeForUpdates.last();
        QVERIFY(updating);
        QVERIFY(joint->waitUntil([&] { return !joint->isPlugged(); }, StepWait::OnItsWayMs));

        std::unique_ptr<UsbInstrument> another;
        const auto plugAnother = [&] {
            another = behindHubs ? std::make_unique<UsbInstrument>(bus, otherProfile(other), 2, 9, QList<quint8> { 4 })
                                 : std::make_unique<UsbInstrument>(bus, otherProfile(other), 1, 9);
            const QString uid = another->uid();
            // The same mark as the joint's uid, by which the re-find once took it.
            QCOMPARE(uid.mid(4, 2), found.uid.mid(4, 2));
            // Behind hubs, the uids' bus and port cannot tell the two apart
            // either: only the port paths can.
            QCOMPARE(uid.mid(10, 4) == found.uid.mid(10, 4), behindHubs);
            QTRY_VERIFY_WITH_TIMEOUT(isListed(*rig, uid), ListedWithinMs);
        };
        QString jointBack;
        const auto jointReturns = [&] {
            joint->comeBack();
            jointBack = joint->uid();
            QTRY_VERIFY_WITH_TIMEOUT(isListed(*rig, jointBack), ListedWithinMs);
        };
        if (order == QLatin1String("joint first")) {
            jointReturns();
            plugAnother();
        } else {
            plugAnother();
            if (order == QLatin1String("other first"))
                jointReturns();
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY(updating && updating->isUpdating());
        const sim::Instrument::Mode otherMode = another->core().mode();
        // The reset wait ends.
        QVERIFY(QMetaObject::invokeMethod(updating, "reconnectToBootloader"));

        QVERIFY(rig->waitUntil(
            [&] { return !rig->responses.isEmpty() && rig->responses.last().status != nsFirmware::InProgress; },
            road::UpdateMs));
        if (jointBack.isEmpty()) {
            QCOMPARE(rig->responses.last(), NotFoundAgain);
            QVERIFY(rig->reconnected.isEmpty());
            QVERIFY(jointCore.bootloaderCommands().isEmpty());
            // Held back during the update, the other is read after it.
            QVERIFY(rig->waitUntil([&] { return !rig->reportsOf(another->uid()).isEmpty(); }, road::FoundAndReadMs));
        } else {
            QCOMPARE(rig->responses.last(), Done);
            QCOMPARE(rig->reconnected, QStringList { jointBack });
            QCOMPARE(jointCore.eraseCount(), 1);
            const sim::Instrument::CrcRequest asked = jointCore.lastCrcRequest();
            QCOMPARE(
                jointCore.flashBytes().mid(int(asked.offset), int(asked.length)).toHex(),
                road::referenceFlash(QStringLiteral("HLX58"), image).mid(int(asked.offset), int(asked.length)).toHex());
            QVERIFY(joint->waitUntil([&] { return jointCore.jumped(); }, StepWait::OnItsWayMs));
        }

        // The other got nothing of the update: no erase, no programming, no
        // check, no jump, no reset; at most its versions were asked.
        sim::Instrument& otherCore = another->core();
        for (quint8 command : otherCore.bootloaderCommands())
            QCOMPARE(command, quint8(1));
        QCOMPARE(otherCore.eraseCount(), 0);
        QCOMPARE(otherCore.programmingPackets(), 0);
        QVERIFY(!otherCore.jumped());
        QCOMPARE(otherCore.flashBytes(), otherCore.blankFlash());
        QCOMPARE(otherCore.mode(), otherMode);
        QCOMPARE(another->enumerations(), 1);

        rig.reset();
        another.reset();
        joint.reset();
    }
};

QTEST_MAIN(TestRoadNeighbours)
#include "tst_roadneighbours.moc"
