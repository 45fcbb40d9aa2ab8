#include "tests/support/RoadSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using Response = UpdaterRig::Response;
using namespace road;

namespace {

const QString RetryLine = QStringLiteral("Warning: No confirmation received, retrying to send lines");

bool anySuccess(const QList<Response>& responses)
{
    for (const Response& r : responses) {
        if (r.status == 2)
            return true;
    }
    return false;
}

// The rows of every test here. Not a slot families_data(): a data function
// wants its test function (tests/check_test_functions.py).
void addFamilyRows()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("rotary joint") << "HLX58";
    QTest::newRow("photometry driver") << "NXLTV2";
}

} // namespace

// The failure roads end in an error report, never in success.
class TestRoadFailures : public QObject
{
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // One flash cell that does not take what is programmed into it. The
    // instrument, left in its bootloader, gets its row again and the update
    // can be tried again without a re-plug, however often it fails.
    void crcMismatch_data() { addFamilyRows(); }
    void crcMismatch()
    {
        QFETCH(QString, family);
        QTemporaryDir dir;
        Road road(family);
        const QList<IntelHex::Segment> image = imageOf(family);
        const QByteArray reference = referenceFlash(family, image);
        road.instrument->core().setStuckFlashByte(0x10, quint8(~quint8(reference.at(0x10))));
        QVERIFY(road.waitForVersions());
        const auto found = road.rig->reports.first().seen;
        const QString path = writeFile(dir.filePath(QStringLiteral("Firmware.hex")), image);

        QCOMPARE(road.rig->updater->startUpdate(path, found.deviceType, found.uid, false, true),
                 FirmwareUpdater::StartResult::Started);
        QVERIFY(road.waitUntilFinished(UpdateMs));
        QTest::qWait(300);
        const Response checkFailed { 4, 1, -1 };
        QCOMPARE(road.rig->responses.last(), checkFailed);
        QVERIFY(!anySuccess(road.rig->responses));
        // The device stays in its bootloader, never told to start the image.
        sim::Instrument& core = road.instrument->core();
        QVERIFY(core.bootloaderCommands().contains(quint8(4)));
        QVERIFY(!core.bootloaderCommands().contains(quint8(5)));
        QVERIFY(!core.jumped());
        QCOMPARE(core.mode(), sim::Instrument::Mode::Bootloader);
        QVERIFY(QFile::exists(path));

        // Found again in its bootloader by the update, it is read as one
        // plugged in there would be.
        QCOMPARE(road.rig->reconnected.size(), 1);
        const QString bootloader = road.rig->reconnected.first();
        QVERIFY(road.rig->waitUntil([&] { return !road.rig->reportsOf(bootloader).isEmpty(); }, FoundAndReadMs));
        const auto again = road.rig->reportsOf(bootloader).first().seen;
        QCOMPARE(again.deviceType, int(nsUpdater::DeviceIdentifier::Bootloader));
        QCOMPARE(again.name, road.instrument->core().profile().bootloader.product);
        for (int attempt = 2; attempt <= 3; ++attempt) {
            const QString retry = writeFile(dir.filePath(QStringLiteral("Retry%1.hex").arg(attempt)), image);
            QCOMPARE(road.rig->updater->startUpdate(retry, again.deviceType, again.uid, false, false),
                     FirmwareUpdater::StartResult::Started);
            // It reaches the instrument, which is erased and programmed
            // again, and whose cell fails the same check; then it has its
            // row again, as it had before this start.
            QVERIFY(road.rig->waitUntil([&] { return road.rig->responses.count(checkFailed) == attempt; }, UpdateMs));
            QCOMPARE(core.eraseCount(), attempt);
            QVERIFY(
                road.rig->waitUntil([&] { return road.rig->reportsOf(bootloader).size() == attempt; }, FoundAndReadMs));
            QCOMPARE(road.rig->reportsOf(bootloader).last().seen.deviceType,
                     int(nsUpdater::DeviceIdentifier::Bootloader));
        }
        QCOMPARE(road.rig->reconnected.size(), 1);
        QVERIFY(!anySuccess(road.rig->responses));
    }

    // Told to reset, the instrument never comes back.
    void deviceDoesNotComeBack_data() { addFamilyRows(); }
    void deviceDoesNotComeBack()
    {
        QFETCH(QString, family);
        QTemporaryDir dir;
        Road road(family);
        road.instrument->core().setVanishesAfterReset(true);
        QVERIFY(road.waitForVersions());
        const auto found = road.rig->reports.first().seen;
        const QString path = writeFile(dir.filePath(QStringLiteral("Firmware.hex")), imageOf(family));

        QCOMPARE(road.rig->updater->startUpdate(path, found.deviceType, found.uid, false, false),
                 FirmwareUpdater::StartResult::Started);
        // The re-find 3000 ms after the reset, and room for a loaded machine.
        QVERIFY(road.waitUntilFinished(3000 + 10000));
        QTest::qWait(1500);
        QCOMPARE(road.rig->responses, (QList<Response> { { 113, 0, 5 }, { 113, 0, 10 }, { 113, 1, -1 } }));
        QVERIFY(!road.instrument->isPlugged());
        QVERIFY(road.instrument->core().bootloaderCommands().isEmpty());
    }

    // A lost acknowledgement: the packet goes again 5 s later and the update
    // carries on to its end.
    void droppedAcknowledgementRecovered_data() { addFamilyRows(); }
    void droppedAcknowledgementRecovered()
    {
        QFETCH(QString, family);
        QTemporaryDir dir;
        Road road(family);
        road.instrument->core().dropProgrammingAcks(3, 1);
        QVERIFY(road.waitForVersions());
        const auto found = road.rig->reports.first().seen;
        const QList<IntelHex::Segment> image = imageOf(family);
        const QString path = writeFile(dir.filePath(QStringLiteral("Firmware.hex")), image);

        QCOMPARE(road.rig->updater->startUpdate(path, found.deviceType, found.uid, false, false),
                 FirmwareUpdater::StartResult::Started);
        QVERIFY(road.waitUntilFinished(UpdateMs));
        QVERIFY(road.succeeded());
        QCOMPARE(road.rig->progressLines.count(RetryLine), 1);

        sim::Instrument& core = road.instrument->core();
        const sim::Instrument::CrcRequest asked = core.lastCrcRequest();
        QCOMPARE(core.flashBytes().mid(int(asked.offset), int(asked.length)).toHex(),
                 referenceFlash(family, image).mid(int(asked.offset), int(asked.length)).toHex());
        QVERIFY(road.instrument->waitUntil([&] { return core.jumped(); }, StepWait::OnItsWayMs));
    }
};

QTEST_MAIN(TestRoadFailures)
#include "tst_roadfailures.moc"
