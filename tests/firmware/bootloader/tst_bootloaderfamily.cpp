/*
 * Checks, without hardware, how the four communicators chosen by make turn calls into 64-byte
 * commands and turn device replies into version reports, update steps and reconnect requests. Each
 * test builds a communicator, attaches a Heard to record the signals it emits, and drives it
 * through its public calls or through onCommandReceivedFromDevice. The replies are built from hex,
 * or framed with sim::encodeFrame, and the test compares the recorded hex strings and lists. Each
 * data-driven slot pairs a _data table with the slot that fetches its columns. Every device record
 * comes from the shared Driver builder, with only the product id, release and name changed.
 */
#include "firmware/bootloader/BootloaderCommunicator.h"
#include "firmware/bootloader/BootloaderPIC32Communicator.h"
#include "firmware/bootloader/HLX58Communicator.h"
#include "firmware/bootloader/NXLTV2Communicator.h"
#include "tests/support/DeviceRecordBuilder.h"
#include "tests/support/IntelHex.h"
#include "tests/support/sim/SimCrc16.h"
#include "tests/support/sim/SimFrameCodec.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Each family's driver at the same place on the bus; its product id differs.
const DeviceRecordBuilder Driver = DeviceRecordBuilder::on(CommType::USB).vid(0x04D8).usbLocation(1, 3, 5);

// Maps a family name to a new communicator; any name other than the three checked first, "NXLTV2"
// included, yields an NXLTV2Communicator, so a misspelt family quietly tests that one.
std::unique_ptr<AbstractFirmwareCommunicator> make(const QString& family)
{
    if (family == "Bootloader")
        return std::make_unique<BootloaderCommunicator>();
    if (family == "PIC32")
        return std::make_unique<BootloaderPIC32Communicator>();
    if (family == "HLX58")
        return std::make_unique<HLX58Communicator>();
    return std::make_unique<NXLTV2Communicator>();
}

// Fills the bytes up to the 64-byte report size with 0xFF, e.g. the two bytes 06 00 gain 62 bytes
// of FF; callers keep their input to 64 bytes or fewer, as filters does with left(64).
QByteArray padded(const QByteArray& bytes)
{
    return bytes + QByteArray(64 - bytes.size(), char(0xFF));
}

// What one communicator says, in the order it says it.
struct Heard
{
    // Each connection uses the communicator as its context, so it ends when the communicator is
    // destroyed; the lambdas only append, keeping the emission order within each list.
    explicit Heard(AbstractFirmwareCommunicator* c)
    {
        QObject::connect(c, &AbstractFirmwareCommunicator::sendCommandToDevice, c,
                         [this](QSharedPointer<MovraDeviceInfo>, QByteArray data) { commands.append(data.toHex()); });
        QObject::connect(c, &AbstractFirmwareCommunicator::sendInstalledVersionToUpdater, c,
                         [this](nsUpdater::DeviceIdentifier type, nsFirmware::DeviceVersions v, QString uid) {
                             versions.append(QStringList { QString::number(int(type)), v.motherboardVersion,
                                                           v.channelVersion, v.bootloaderVersion, uid });
                         });
        QObject::connect(c, &AbstractFirmwareCommunicator::sendDeviceResponseToUpdater, c,
                         [this](char msg, nsFirmware::MessageStatus status, int progress) {
                             // The message byte goes through quint8 so it always prints unsigned,
                             // e.g. 113 gives "113"; each entry reads as message, status,
                             // progress.
                             responses.append(
                                 QStringLiteral("%1,%2,%3").arg(int(quint8(msg))).arg(int(status)).arg(progress));
                         });
        QObject::connect(c, &AbstractFirmwareCommunicator::sendMessageToProgressDialog, c,
                         [this](QString line) { lines.append(line); });
        // Counts clear requests; updateStarts expects exactly one per started update.
        QObject::connect(c, &AbstractFirmwareCommunicator::sendClearAvailableDevices, c, [this] { ++clears; });
        QObject::connect(c, &AbstractFirmwareCommunicator::sendReconnectToBootloader, c,
                         [this](QString uid) { reconnects.append(uid); });
    }
    // Commands are kept as hex text so that a failing QCOMPARE prints readable bytes.
    QList<QByteArray> commands;
    // Each entry holds the type, motherboard, channel and bootloader versions, then the uid, in
    // the signal's argument order.
    QList<QStringList> versions;
    QStringList responses;
    QStringList lines;
    QStringList reconnects;
    int clears = 0;
};

} // namespace

// Each slot builds its own communicator and Heard, so no recorded state passes between rows or
// slots.
class TestBootloaderFamily : public QObject
{
    Q_OBJECT

private slots:
    void applicationCommands_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("sent");
        // For codes 1, 2, 3, 6 and 7: HLX58 forwards every code but 3, NXLTV2 forwards only 6 and
        // 7, and the two bootloader families forward none.
        for (int code : { 1, 2, 3, 6, 7 }) {
            QTest::addRow("HLX58 %d", code) << "HLX58" << code << (code != 3);
            QTest::addRow("NXLTV2 %d", code) << "NXLTV2" << code << (code == 6 || code == 7);
            QTest::addRow("Bootloader %d", code) << "Bootloader" << code << false;
            QTest::addRow("PIC32 %d", code) << "PIC32" << code << false;
        }
    }
    void applicationCommands()
    {
        QFETCH(QString, family);
        QFETCH(int, code);
        QFETCH(bool, sent);
        auto c = make(family);
        Heard heard(c.get());
        // Every row uses the same rotary-joint record; only the family and the code change.
        c->sendApplicationCommand(char(code), Driver.pid(0xF57E).release(1).name("HLX_58 Rotary Joint").build());
        if (!sent) {
            QVERIFY(heard.commands.isEmpty());
            return;
        }
        QCOMPARE(heard.commands.size(), 1);
        // An application command is the code, a zero byte, then FF padding, e.g. code 6 gives 06
        // 00 FF…FF.
        QByteArray expected(64, char(0xFF));
        expected[0] = char(code);
        expected[1] = 0;
        QCOMPARE(heard.commands.first(), expected.toHex());
    }

    void versionQueries_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<quint16>("productId");
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<QByteArray>>("asked"); // hex
        QTest::addColumn<QByteArray>("reply");        // raw
        QTest::addColumn<QStringList>("reported");    // type, motherboard, channel, bootloader

        // command1 is the single query that both bootloader families send; app1 and app7 follow
        // the applicationCommands layout for codes 1 and 7. HLX58 sends both, in that order, and
        // NXLTV2 sends only app7.
        const QByteArray command1 = padded(QByteArray::fromHex("01100100313304")).toHex();
        const QByteArray app1 = padded(QByteArray::fromHex("0100")).toHex();
        const QByteArray app7 = padded(QByteArray::fromHex("0700")).toHex();
        QTest::newRow("rotary joint firmware")
            << "HLX58" << quint16(0xF57E) << quint16(1) << "HLX_58 Rotary Joint" << QList<QByteArray> { app1, app7 }
            << QByteArray::fromHex("070205") << QStringList { "0", "2.5", "2.5", "N/A" };
        QTest::newRow("rotary joint bootloader, in its application")
            << "HLX58" << quint16(0xF57E) << quint16(1) << "HLX_58 Rotary Joint" << QList<QByteArray> { app1, app7 }
            << QByteArray::fromHex("01020a") << QStringList { "0", "N/A", "N/A", "2.10" };
        // Version bytes decode as signed: FF becomes -1 and 80 becomes -128, giving "-1.-128"; the
        // 0a in the row above prints as 10, so the parts are shown in decimal.
        QTest::newRow("rotary joint, blank version")
            << "HLX58" << quint16(0xF57E) << quint16(1) << "HLX_58 Rotary Joint" << QList<QByteArray> { app1, app7 }
            << QByteArray::fromHex("07ff80") << QStringList { "0", "-1.-128", "-1.-128", "N/A" };
        // With product id F676 the HLX58 reads the version from later bytes: the minor version
        // comes from byte 4, so 01 01 00 02 03 gives "2.3".
        QTest::newRow("rotary joint bootloader frame")
            << "HLX58" << quint16(0xF676) << quint16(3) << "HLX_58 Bootloader" << QList<QByteArray> { app1, app7 }
            << QByteArray::fromHex("0101000203") << QStringList { "3", "N/A", "N/A", "2.3" };
        QTest::newRow("photometry driver")
            << "NXLTV2" << quint16(0xF222) << quint16(1) << "KZR410" << QList<QByteArray> { app7 }
            << QByteArray::fromHex("070301") << QStringList { "1", "3.1", "N/A", "N/A" };
        // A framed reply is unwrapped when the record is this bootloader, and 01 01 02 is read as
        // version 1.2.
        QTest::newRow("photometry driver in its bootloader")
            << "NXLTV2" << quint16(0xF333) << quint16(1) << "PIC32 Bootloader" << QList<QByteArray> { app7 }
            << sim::encodeFrame(QByteArray::fromHex("010102")) << QStringList { "3", "N/A", "N/A", "1.2" };
        QTest::newRow("PIC32 bootloader")
            << "PIC32" << quint16(0xF333) << quint16(1) << "PIC32 Bootloader" << QList<QByteArray> { command1 }
            << sim::encodeFrame(QByteArray::fromHex("010102")) << QStringList { "3", "N/A", "N/A", "1.2" };
        // The name "Loader" still decodes, so the PIC32 family does not filter on the name; here
        // the reported type follows the reply, "4" for 01 01 04.
        QTest::newRow("PIC32 decodes whatever the name")
            << "PIC32" << quint16(0xF333) << quint16(1) << "Loader" << QList<QByteArray> { command1 }
            << sim::encodeFrame(QByteArray::fromHex("010104")) << QStringList { "4", "N/A", "N/A", "1.4" };
        // Release 2 of a record named Bootloader is asked with command1, and its reply 01 00 02 05
        // yields "2.5"; bootloaderThatCannotBeAsked covers release 3.
        QTest::newRow("bootloader release 2 asks")
            << "Bootloader" << quint16(0xF57E) << quint16(2) << "Bootloader" << QList<QByteArray> { command1 }
            << QByteArray::fromHex("01000205") << QStringList { "3", "N/A", "N/A", "2.5" };
    }
    void versionQueries()
    {
        QFETCH(QString, family);
        QFETCH(quint16, productId);
        QFETCH(quint16, release);
        QFETCH(QString, name);
        QFETCH(QList<QByteArray>, asked);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, reported);
        auto c = make(family);
        Heard heard(c.get());
        const auto d = Driver.pid(productId).release(release).name(name).build();
        // Asking sends the table's commands at once but reports nothing until a reply arrives.
        c->askForInstalledVersion(d);
        QCOMPARE(heard.commands, asked);
        QVERIFY(heard.versions.isEmpty());
        // Short replies are padded to 64 bytes, as a real report would be; replies of 64 bytes or
        // more pass through unchanged.
        c->onCommandReceivedFromDevice(d, reply.size() < 64 ? padded(reply) : reply);
        QCOMPARE(heard.versions.size(), 1);
        // The table holds the first four fields; the fifth, the uid, depends on the Driver
        // location and so is taken from the built record.
        QCOMPARE(heard.versions.first().mid(0, 4), reported);
        QCOMPARE(heard.versions.first().at(4), d->uid());
    }

    void bootloaderThatCannotBeAsked()
    {
        BootloaderCommunicator c;
        Heard heard(&c);
        // A release-3 record named Bootloader is reported at once with bootloader "2.0" and no
        // command is sent, unlike release 2 in versionQueries.
        const auto d = Driver.pid(0xF57E).release(3).name("Bootloader").build();
        c.askForInstalledVersion(d);
        QVERIFY(heard.commands.isEmpty());
        QCOMPARE(heard.versions, (QList<QStringList> { { "3", "N/A", "N/A", "2.0", d->uid() } }));
        // A device in its application is neither asked nor reported.
        c.askForInstalledVersion(Driver.pid(0xF57E).release(3).name("HLX_58").build());
        // Still one entry: the earlier report stands, and nothing was added for the device in its
        // application.
        QCOMPARE(heard.versions.size(), 1);
        QVERIFY(heard.commands.isEmpty());
    }

    // Each row pairs a family with a record it must not decode: the product id or name of another
    // instrument.
    void filters_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<quint16>("productId");
        QTest::addColumn<QString>("name");
        QTest::addRow("HLX58 ignores a photometry console") << "HLX58" << quint16(0xF222) << "KZR410";
        QTest::addRow("NXLTV2 ignores a Sarvanti Gen2 disk") << "NXLTV2" << quint16(0xF348) << "Sarvanti Gen2 Disk";
        QTest::addRow("PIC32 ignores other product ids") << "PIC32" << quint16(0xF676) << "Bootloader";
    }
    void filters()
    {
        QFETCH(QString, family);
        QFETCH(quint16, productId);
        QFETCH(QString, name);
        auto c = make(family);
        Heard heard(c.get());
        const auto d = Driver.pid(productId).release(1).name(name).build();
        // Three reply shapes are fed in turn: an application version, a bootloader version and a
        // framed bootloader version; left(64) keeps each one within padded's 64-byte limit.
        for (const QByteArray& reply : { QByteArray::fromHex("070205"), QByteArray::fromHex("010205"),
                                         sim::encodeFrame(QByteArray::fromHex("010205")) })
            c->onCommandReceivedFromDevice(d, padded(reply.left(64)));
        QVERIFY(heard.versions.isEmpty());
    }

    void shortRepliesAreIgnored()
    {
        // Replies of one, two and zero bytes are shorter than any version reply decoded above, and
        // they must report nothing in each of the three families looped over.
        for (const QString family : { "HLX58", "NXLTV2", "Bootloader" }) {
            auto c = make(family);
            Heard heard(c.get());
            const auto d = Driver.pid(0xF57E).release(1).name("HLX_58 Rotary Joint").build();
            c->onCommandReceivedFromDevice(d, QByteArray::fromHex("07"));
            c->onCommandReceivedFromDevice(d, QByteArray::fromHex("0102"));
            c->onCommandReceivedFromDevice(d, QByteArray());
            QVERIFY2(heard.versions.isEmpty(), qPrintable(family));
        }
    }

    void updateStarts_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("pic32File");
        QTest::addColumn<QByteArray>("firstCommand");
        QTest::addColumn<QStringList>("responses");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("reconnects");
        // reset is 06 00 with padding, the application-command layout for code 6; the two literal
        // halves of erase join into the single hex string 010200626604.
        const QByteArray reset = padded(QByteArray::fromHex("0600")).toHex();
        const QByteArray erase = padded(QByteArray::fromHex("01020062660"
                                                            "4"))
                                     .toHex();
        // Families that update from the application reset the device first, report "113,0,5" and
        // later ask to reconnect; the bootloader families start by erasing and report no step yet.
        QTest::newRow("rotary joint resets") << "HLX58" << false << reset << QStringList { "113,0,5" }
                                             << QStringList { "Resetting to bootloader..." } << true;
        QTest::newRow("photometry driver resets") << "NXLTV2" << true << reset << QStringList { "113,0,5" }
                                                  << QStringList { "Resetting to bootloader..." } << true;
        QTest::newRow("bootloader erases") << "Bootloader" << false << erase << QStringList {}
                                           << QStringList { "Erasing the old hex file..." } << false;
        QTest::newRow("PIC32 bootloader erases")
            << "PIC32" << true << erase << QStringList {} << QStringList { "Erasing the old hex file..." } << false;
    }
    void updateStarts()
    {
        QFETCH(QString, family);
        QFETCH(bool, pic32File);
        QFETCH(QByteArray, firstCommand);
        QFETCH(QStringList, responses);
        QFETCH(QStringList, lines);
        QFETCH(bool, reconnects);
        QTemporaryDir dir;
        const QString path = dir.filePath("fw.hex");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One 8-byte segment is written, based at 1D000000 for the rows that take a PIC32 file and
        // at 0 for the others.
        file.write(IntelHex::file({ { pic32File ? 0x1D000000u : 0u, QByteArray::fromHex("0102030004050600") } }));
        file.close();

        auto c = make(family);
        Heard heard(c.get());
        const auto d = Driver.pid(0xF57E).release(1).name("HLX_58 Rotary Joint").build();
        // A missing file fails before anything is sent and leaves isUpdating at 0, so the later
        // start begins from an idle communicator.
        QVERIFY(!c->updateFirmware(dir.filePath("missing.hex"), d, {}));
        QVERIFY(heard.commands.isEmpty());
        QCOMPARE(c->isUpdating(), 0);

        // Started before the update, which starts the reconnect's wait.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(c->updateFirmware(path, d, {}));
        QCOMPARE(c->isUpdating(), 1);
        // Starting sends exactly one command, emits the table's responses and lines, and clears
        // the device list once.
        QCOMPARE(heard.commands, QList<QByteArray> { firstCommand });
        QCOMPARE(heard.responses, responses);
        QCOMPARE(heard.lines, lines);
        QCOMPARE(heard.clears, 1);
        // Only the resetting families ask for a reconnect, and they ask for the updated record's
        // uid, no sooner than about 2850 ms after the start.
        if (reconnects) {
            // The time-out only catches a reconnect that never comes.
            QTRY_COMPARE_WITH_TIMEOUT(heard.reconnects, QStringList { d->uid() },
                                      AbstractFirmwareCommunicator::ReconnectDelayMs + 10000);
            QVERIFY(clock.elapsed() >= 2850); // a coarse timer, within 5 %
        }
    }

    // The PIC32 and photometry families check the CRC themselves.
    void ownCrcCheck_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("matches");
        for (const char* family : { "PIC32", "NXLTV2" }) {
            QTest::addRow("%s match", family) << family << true;
            QTest::addRow("%s mismatch", family) << family << false;
        }
    }
    void ownCrcCheck()
    {
        QFETCH(QString, family);
        QFETCH(bool, matches);
        QTemporaryDir dir;
        const QString path = dir.filePath("fw.hex");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray image = QByteArray::fromHex("1122334455667788");
        file.write(IntelHex::file({ { 0x1D000000u, image } }));
        file.close();

        auto c = make(family);
        Heard heard(c.get());
        // Both rows use a PIC32 bootloader record, the same record for which NXLTV2 decodes framed
        // replies in versionQueries.
        const auto d = Driver.pid(0xF333).release(1).name("PIC32 Bootloader").build();
        QVERIFY(c->updateFirmware(path, d, {}));
        // The command, response and line from starting are dropped, so only what the CRC reply
        // causes is compared.
        heard.commands.clear();
        heard.responses.clear();
        heard.lines.clear();
        // A mismatch flips the lowest bit, so the sent CRC differs from the right one in a single
        // bit.
        const quint16 crc = sim::crc16(image) ^ (matches ? 0 : 1);
        // The reply is framed as byte 4 followed by the CRC, low byte first; e.g. a CRC of 0x1234
        // is sent as 04 34 12.
        c->onCommandReceivedFromDevice(d, sim::encodeFrame(QByteArray(1, 4) + char(crc & 0xFF) + char(crc >> 8)));
        if (matches) {
            QCOMPARE(heard.lines, QStringList { "CRC verification... [Done]" });
            QCOMPARE(heard.responses, QStringList { "4,2,100" });
            // A match reports "4,2,100" with one verification line and one padded command 01 05 00
            // F5 FF 04, and it ends the update.
            QCOMPARE(heard.commands, QList<QByteArray> { padded(QByteArray::fromHex("010500f5ff04")).toHex() });
            QCOMPARE(c->isUpdating(), 0);
        } else {
            // A mismatch reports "4,1,-1" and sends no command.
            QCOMPARE(heard.responses, QStringList { "4,1,-1" });
            QVERIFY(heard.commands.isEmpty());
            // The mismatch ended the update: a matching CRC after it does not jump.
            QCOMPARE(c->isUpdating(), 0);
            // The right CRC, sent after the failed check, must change nothing, which shows that
            // the ended update ignores late replies.
            const quint16 right = sim::crc16(image);
            c->onCommandReceivedFromDevice(d,
                                           sim::encodeFrame(QByteArray(1, 4) + char(right & 0xFF) + char(right >> 8)));
            QVERIFY(heard.commands.isEmpty());
            QCOMPARE(heard.responses, QStringList { "4,1,-1" });
        }
    }

    // A version query must never drive another device's update.
    void versionQueryIgnoresUpdateReplies()
    {
        // No update is started, so the framed replies 02, 03 and the CRC-shaped 04 12 34 arrive
        // with no update to drive; no family may answer them or report a step.
        for (const QString family : { "HLX58", "NXLTV2", "Bootloader", "PIC32" }) {
            auto c = make(family);
            Heard heard(c.get());
            const auto d = Driver.pid(0xF333).release(3).name("PIC32 Bootloader").build();
            for (const char* payload : { "02", "03", "041234" })
                c->onCommandReceivedFromDevice(d, sim::encodeFrame(QByteArray::fromHex(payload)));
            QVERIFY2(heard.commands.isEmpty(), qPrintable(family));
            QVERIFY2(heard.responses.isEmpty(), qPrintable(family));
        }
    }
};

// Runs with a core application only, which is enough for the signals and the timed waits these
// tests use.
QTEST_GUILESS_MAIN(TestBootloaderFamily)
#include "tst_bootloaderfamily.moc"
