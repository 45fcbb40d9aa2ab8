/*
 * Tests LightsourceChannelCommunicator with no device: Bench writes a small hex image into a
 * temporary directory and starts an update, Heard records every signal, and replies go in through
 * relayed, which builds the frame the motherboard passes on. Outgoing data is named "app N" when
 * the simulator's frame parser finds no frame in it, otherwise "framed N" or "plain N" by whether
 * bytes 1 and 2 are 00 01, with N the payload's first byte. The tests cover which road is chosen
 * from name, firmware and motherboard version, the erase, program, CRC and jump sequence, CRC
 * reading with escapes, failure endings, version replies and the delayed second erase.
 */
#include "firmware/channel/LightsourceChannelCommunicator.h"
#include "tests/support/DeviceRecordBuilder.h"
#include "tests/support/IntelHex.h"
#include "tests/support/NoticeRecorder.h"
#include "tests/support/PseudoRandomBytes.h"
#include "tests/support/sim/SimCrc16.h"
#include "tests/support/sim/SimFrameCodec.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Board is const, so each test's chained name, firmware or release calls work on what those calls
// return, and the shared template keeps release 1 and firmware "LS-0042".
const DeviceRecordBuilder Board =
    DeviceRecordBuilder::usb(0x04D8, 0xF5B0).usbLocation(1, 3, 5).release(1).firmware("LS-0042");

QByteArray padded(const QByteArray& hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    // Pads to one 64-byte report with 0xFF; for "5518" that is 2 bytes followed by 62 of 0xFF.
    return bytes + QByteArray(64 - bytes.size(), char(0xFF));
}

// A channel reply as the motherboard relays it: the code, the escaped rest
// and CRC-16, EOT (with "DriverM" the SOH stays in front).
QByteArray relayed(const QByteArray& payload, bool driverM = false)
{
    // The CRC covers the whole payload, code byte included.
    const quint16 crc = sim::crc16(payload);
    // The body is the payload after its code, then the CRC low byte, then the high byte.
    const QByteArray body = payload.mid(1) + char(crc & 0xFF) + char(crc >> 8);
    QByteArray reply;
    if (driverM)
        reply.append(char(0x01));
    // The code byte goes out as is; only the body below is escaped.
    reply.append(payload.at(0));
    for (char c : body) {
        // Each 0x01, 0x04 or 0x10 in the body is preceded by 0x10; for a body of 26, 0x34, 0x10
        // the output reads 1a 34 10 10.
        if (c == 0x01 || c == 0x04 || c == 0x10)
            reply.append(char(0x10));
        reply.append(c);
    }
    reply.append(char(0x04));
    // Pads with 0xFF to the next multiple of 64; a one-byte payload gives code, two CRC bytes
    // (more if escaped) and 0x04, then 0xFF up to 64.
    return reply + QByteArray(64 - reply.size() % 64, char(0xFF));
}

// What the communicator says, frames decoded by the instruments' own parser.
struct Heard
{
    explicit Heard(AbstractFirmwareCommunicator* c)
    {
        // c is the context object, so these connections end when the communicator is destroyed.
        QObject::connect(c, &AbstractFirmwareCommunicator::sendCommandToDevice, c,
                         [this](QSharedPointer<MovraDeviceInfo>, QByteArray data) {
                             raw.append(data);
                             sim::FrameParser parser;
                             const auto frames = parser.feed(data);
                             if (frames.isEmpty()) {
                                 // Data the parser finds no frame in is an application command,
                                 // named by its first byte.
                                 commands.append(QStringLiteral("app %1").arg(quint8(data.at(0))));
                                 return;
                             }
                             // Every frame the communicator sends must carry a good CRC.
                             QVERIFY(frames.first().crcOk);
                             payloads.append(frames.first().payload);
                             // A 00 01 after the first byte marks the framed form; frames without
                             // it count as plain.
                             const bool prefixed = data.at(1) == 0x00 && data.at(2) == 0x01;
                             commands.append(QStringLiteral("%1 %2")
                                                 .arg(prefixed ? "framed" : "plain")
                                                 .arg(quint8(frames.first().payload.at(0))));
                         });
        QObject::connect(c, &AbstractFirmwareCommunicator::sendInstalledVersionToUpdater, c,
                         [this](nsUpdater::DeviceIdentifier type, nsFirmware::DeviceVersions v, QString) {
                             // Recorded as type number, then motherboard, channel and bootloader
                             // versions.
                             versions.append(QStringList { QString::number(int(type)), v.motherboardVersion,
                                                           v.channelVersion, v.bootloaderVersion });
                         });
        QObject::connect(c, &AbstractFirmwareCommunicator::sendDeviceResponseToUpdater, c,
                         [this](char msg, nsFirmware::MessageStatus status, int progress) {
                             // Recorded as "message,status,progress", for example "24,0,15" after
                             // the erase answer.
                             responses.append(
                                 QStringLiteral("%1,%2,%3").arg(int(quint8(msg))).arg(int(status)).arg(progress));
                             if (status == nsFirmware::Success)
                                 lastBeforeSuccess = last();
                         });
        QObject::connect(c, &AbstractFirmwareCommunicator::sendStartMotherboardUpdate, c,
                         [this] { ++motherboardAsked; });
        QObject::connect(c, &AbstractFirmwareCommunicator::sendCloseProgressDialog, c, [this] { ++dialogClosed; });
    }
    // Empty when nothing has been sent yet.
    QString last() const { return commands.isEmpty() ? QString() : commands.last(); }
    QList<QByteArray> raw;
    QStringList commands;
    QList<QByteArray> payloads;
    QList<QStringList> versions;
    QStringList responses;
    // The last command sent when a success was reported.
    QString lastBeforeSuccess;
    int motherboardAsked = 0;
    int dialogClosed = 0;
};

// Keeps most tests fast; paths passes the real ChannelSettleMs to check the wait.
constexpr int ShortSettleMs = 20;

// A channel update started on a device, with a small image.
struct Bench
{
    explicit Bench(const QSharedPointer<MovraDeviceInfo>& d, const QString& motherboardVersion = "3.1.0",
                   bool server = false, const QByteArray& image = pseudoRandomBytes(96, 7),
                   int settleMs = ShortSettleMs)
        : dev(d)
        , heard(&c)
    {
        // The file name matches the light source pattern, with one record at address 0.
        path = dir.filePath("Movra-LS_Default_Firmware_V3.hex");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(IntelHex::file({ { 0u, image } }));
        file.close();
        // Both settings are made before updateFirmware starts the update.
        c.setServerUpdate(server);
        c.setChannelSettleTime(settleMs);
        nsFirmware::DeviceVersions versions;
        versions.motherboardVersion = motherboardVersion;
        // False when updateFirmware refuses the file or the device.
        started = c.updateFirmware(path, dev, versions);
    }
    // Wrapped as relayed, keeping the SOH in front when the firmware string names DriverM.
    void reply(const QByteArray& payload) { c.onCommandReceivedFromDevice(dev, relayed(payload, driverM())); }
    bool driverM() const { return dev->motherboardFirmware().contains("DriverM"); }
    // Acknowledges programming packets until the CRC is asked for.
    bool programAll()
    {
        // Acknowledges with code 25 up to 100 times until the last command is the CRC request 26;
        // false if it never comes, and the 96-byte default image needs far fewer.
        for (int i = 0; i < 100; ++i) {
            if (heard.last().endsWith(" 26"))
                return true;
            reply(QByteArray(1, 25));
        }
        return false;
    }
    // The CRC the communicator asked to check, as the channels answer it.
    QByteArray crcReply(quint16 delta = 0) const
    {
        const QByteArray request = heard.payloads.last();
        // The expected CRC sits little-endian in payload bytes 9 and 10; bytes 34 12 give 0x1234,
        // and delta 1 makes the reply 1a 35 12.
        const quint16 crc = quint16((quint8(request.at(9)) | (quint8(request.at(10)) << 8)) + delta);
        return QByteArray(1, 26) + char(crc & 0xFF) + char(crc >> 8);
    }

    QTemporaryDir dir;
    QString path;
    QSharedPointer<MovraDeviceInfo> dev;
    // Declared before heard, since heard connects to c in the member initializer.
    LightsourceChannelCommunicator c;
    Heard heard;
    bool started = false;
};

} // namespace

// The channel communicator: its two roads into the channels, the frames it
// sends, the replies it takes, and how a channel update ends.
class TestLightsourceChannel : public QObject
{
    Q_OBJECT

private slots:
    void paths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("firmware");
        QTest::addColumn<QString>("motherboardVersion");
        QTest::addColumn<QStringList>("commands");
        // The direct road sends two application commands; the older one asks the motherboard (73)
        // first, then sends framed commands.
        const QStringList direct = { "app 28", "app 24" };
        const QStringList older = { "app 73", "framed 28", "framed 24" };
        // At 2.9 and at N/A only the light source name takes the older road; the other two names
        // go direct, and DriverM firmware sends the same steps unframed.
        QTest::newRow("3.1: direct") << "LightSource Driver" << QByteArray("LS") << "3.1.0" << direct;
        QTest::newRow("2.9: older") << "LightSource Driver" << QByteArray("LS") << "2.9.0" << older;
        QTest::newRow("2.9 KAVOR: direct") << "KAVOR Driver" << QByteArray("LS") << "2.9.0" << direct;
        QTest::newRow("2.9 memory manager: direct") << "Memory Manager" << QByteArray("LS") << "2.9.0" << direct;
        QTest::newRow("N/A: older") << "LightSource Driver" << QByteArray("LS") << "N/A" << older;
        QTest::newRow("N/A KAVOR: direct") << "KAVOR Driver" << QByteArray("LS") << "N/A" << direct;
        QTest::newRow("2.9 DriverM: plain frames") << "Optogenetics System" << QByteArray("DriverM V2.9") << "2.9.0"
                                                   << QStringList { "app 73", "plain 28", "plain 24" };
    }
    void paths()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, firmware);
        QFETCH(QString, motherboardVersion);
        QFETCH(QStringList, commands);
        QElapsedTimer clock;
        clock.start();
        Bench bench(Board.name(name).firmware(firmware).build(), motherboardVersion, false, pseudoRandomBytes(96, 7),
                    LightsourceChannelCommunicator::ChannelSettleMs);
        QVERIFY(bench.started);
        // All commands are already heard when the Bench constructor returns.
        QCOMPARE(bench.heard.commands, commands);
        // No progress is reported before the channels answer.
        QVERIFY(bench.heard.responses.isEmpty());
        // The channel bootloader is given its second before the erase.
        if (commands.first() == "app 28")
            QVERIFY(clock.elapsed() >= LightsourceChannelCommunicator::ChannelSettleMs);
    }

    void refusedFile()
    {
        LightsourceChannelCommunicator c;
        Heard heard(&c);
        // A missing file is refused before anything goes to the device.
        QVERIFY(!c.updateFirmware("/nonexistent/x.hex", Board.name("LightSource Driver").build(), {}));
        QVERIFY(heard.raw.isEmpty());
    }

    // The whole update: erase, packets, CRC, jump, then the motherboard step
    // (or, for a memory manager updated by hand, its own success).
    void wholeUpdate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint16>("release");
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("motherboard");
        // Only the memory manager updated by hand ends with its own success and no motherboard
        // step; every other row asks for the motherboard.
        QTest::newRow("light source") << "LightSource Driver" << quint16(1) << false << false << 1;
        QTest::newRow("light source, server") << "LightSource Driver" << quint16(1) << true << false << 1;
        QTest::newRow("memory manager by hand") << "Memory Manager" << quint16(7) << false << true << 0;
        QTest::newRow("memory manager, server") << "Memory Manager" << quint16(7) << true << false << 1;
    }
    void wholeUpdate()
    {
        QFETCH(QString, name);
        QFETCH(quint16, release);
        QFETCH(bool, server);
        QFETCH(bool, success);
        QFETCH(int, motherboard);
        Bench bench(Board.name(name).release(release).build(), "3.1.0", server);
        // The erase answer gives progress 15 and the first programming packet.
        bench.reply(QByteArray(1, 24));
        QCOMPARE(bench.heard.responses, QStringList { "24,0,15" });
        QCOMPARE(bench.heard.last(), QStringLiteral("framed 25"));
        QVERIFY(bench.programAll());
        QVERIFY(bench.heard.responses.last().startsWith("25,0,"));
        // The last programming acknowledgement reports 99 before the CRC check.
        QCOMPARE(bench.heard.responses.last(), QStringLiteral("25,0,99"));
        const QByteArray crc = bench.crcReply();
        bench.reply(crc);
        // A matching CRC is followed by the jump command 27.
        QCOMPARE(bench.heard.last(), QStringLiteral("framed 27"));
        // Status 2 with progress 100 appears only in the by-hand memory manager row.
        QCOMPARE(bench.heard.responses.last() == "26,2,100", success);
        // The channels are not kept waiting while the success is heard.
        if (success)
            QCOMPARE(bench.heard.lastBeforeSuccess, QStringLiteral("framed 27"));
        QCOMPARE(bench.heard.motherboardAsked, motherboard);
        QVERIFY(!bench.c.isUpdating());
        // The chosen file is kept after a manual update and removed after a server update.
        QCOMPARE(QFile::exists(bench.path), !server);
        // Nothing more is heard once the CRC matched.
        const int sent = bench.heard.raw.size();
        bench.reply(QByteArray(1, 25));
        bench.reply(crc);
        QCOMPARE(bench.heard.raw.size(), sent);
    }

    // The CRC of reply 26 is read from the frame's content, its escapes
    // removed; a mismatch ends the update.
    void channelCrc_data()
    {
        QTest::addColumn<quint16>("delta");
        QTest::addColumn<QString>("ending");
        QTest::newRow("match") << quint16(0) << "framed 27";
        // A CRC one off leaves 26 as the last command, reports status 1 with progress -1 and skips
        // the motherboard step.
        QTest::newRow("mismatch") << quint16(1) << "framed 26";
    }
    void channelCrc()
    {
        QFETCH(quint16, delta);
        QFETCH(QString, ending);
        Bench bench(Board.name("LightSource Driver").build());
        bench.reply(QByteArray(1, 24));
        QVERIFY(bench.programAll());
        bench.reply(bench.crcReply(delta));
        QCOMPARE(bench.heard.last(), ending);
        QCOMPARE(bench.heard.motherboardAsked, delta ? 0 : 1);
        if (delta)
            QCOMPARE(bench.heard.responses.last(), QStringLiteral("26,1,-1"));
        QVERIFY(!bench.heard.responses.contains("26,2,100"));
    }

    // The channels' CRC is read from the reply's content, its escapes
    // removed: a CRC whose high byte is escaped (and whose low byte is not)
    // reads wrong when the escape is taken for a CRC byte.
    void escapedCrc()
    {
        QByteArray image;
        quint16 crc = 0;
        // Searches seeds for an image whose CRC has an escaped high byte, an unescaped low byte
        // and a nonzero low byte.
        for (quint32 seed = 1; seed < 5000; ++seed) {
            image = pseudoRandomBytes(96, seed);
            crc = sim::crc16(image);
            const quint8 low = quint8(crc & 0xFF), high = quint8(crc >> 8);
            const auto escaped = [](quint8 b) { return b == 0x01 || b == 0x04 || b == 0x10; };
            if (escaped(high) && !escaped(low) && low != 0x00)
                break;
        }
        Bench bench(Board.name("LightSource Driver").build(), "3.1.0", false, image);
        bench.reply(QByteArray(1, 24));
        QVERIFY(bench.programAll());
        const QByteArray asked = bench.heard.payloads.last();
        // The CRC the communicator asks for equals CRC-16 of the raw image bytes.
        QCOMPARE(quint16(quint8(asked.at(9)) | (quint8(asked.at(10)) << 8)), crc);
        const QByteArray reply = relayed(QByteArray(1, 26) + char(crc & 0xFF) + char(crc >> 8));
        // Reply layout is code, low byte, escape, high byte, so index 2 holds the 0x10 escape.
        QCOMPARE(quint8(reply.at(2)), quint8(0x10));
        bench.c.onCommandReceivedFromDevice(bench.dev, reply);
        // The jump shows the CRC was read with the escape removed.
        QCOMPARE(bench.heard.last(), QStringLiteral("framed 27"));
        QVERIFY(!bench.heard.responses.contains("26,1,-1"));
    }

    // An acknowledgement after the last record was acknowledged: the user
    // told once, the progress dialog closed, and an error the window hears.
    // The update has stopped before the notice: what arrives while the user
    // reads it, the CRC among it, does not carry the update on.
    void programmingFailure()
    {
        NoticeRecorder user;
        Bench bench(Board.name("LightSource Driver").build());
        bench.c.setUpdateNotices(&user);
        bench.reply(QByteArray(1, 24));
        QVERIFY(bench.programAll());
        const QByteArray crc = bench.crcReply();
        // Stays -1 if the notice never runs whileShown, so the final comparison would fail.
        int sent = -1;
        user.whileShown = [&] {
            // While the notice is up the update has already stopped and the progress dialog is
            // still open.
            QCOMPARE(bench.c.isUpdating(), 0);
            QCOMPARE(bench.heard.dialogClosed, 0);
            sent = bench.heard.raw.size();
            bench.reply(QByteArray(1, 25));
            bench.reply(crc);
        };
        // One acknowledgement more than the records needs triggers the failure.
        bench.reply(QByteArray(1, 25));
        QCOMPARE(user.told, QStringList { QStringLiteral("channels not programmed") });
        // The dialog is closed once, after the notice.
        QCOMPARE(bench.heard.dialogClosed, 1);
        QCOMPARE(bench.heard.responses.last(), QStringLiteral("25,1,-1"));
        user.whileShown = nullptr;
        bench.reply(QByteArray(1, 25));
        bench.reply(crc);
        QCOMPARE(user.told.size(), 1);
        // Nothing went out after the notice started, including for the replies given during it.
        QCOMPARE(bench.heard.raw.size(), sent);
        QCOMPARE(bench.heard.motherboardAsked, 0);
        QVERIFY(!bench.heard.responses.contains("26,2,100"));
        // The failure is reported once despite the extra replies.
        QCOMPARE(bench.heard.responses.count("25,1,-1"), 1);
    }

    // With no one to tell, the failure ends the same way.
    void programmingFailureUntold()
    {
        Bench bench(Board.name("LightSource Driver").build());
        bench.reply(QByteArray(1, 24));
        QVERIFY(bench.programAll());
        // Without notices the same late replies still produce no output.
        const int sent = bench.heard.raw.size();
        bench.reply(QByteArray(1, 25));
        bench.reply(bench.crcReply());
        QCOMPARE(bench.heard.dialogClosed, 1);
        QCOMPARE(bench.heard.responses.count("25,1,-1"), 1);
        QCOMPARE(bench.heard.raw.size(), sent);
        QCOMPARE(bench.heard.motherboardAsked, 0);
    }

    void secondEraseReplyIgnored()
    {
        Bench bench(Board.name("LightSource Driver").build());
        bench.reply(QByteArray(1, 24));
        // A repeated erase answer is reported once and starts no second programming packet.
        bench.reply(QByteArray(1, 24));
        QCOMPARE(bench.heard.responses, QStringList { "24,0,15" });
        QCOMPARE(bench.heard.commands.count("framed 25"), 1);
    }

    // With "DriverM" the relayed reply keeps the channel's SOH in front,
    // except the motherboard's own reply 73.
    void driverMReplies()
    {
        Bench bench(Board.name("Optogenetics System").firmware("DriverM V2.9").build(), "2.9.0");
        // Raw bytes fed directly, without relayed, padded to one report.
        bench.c.onCommandReceivedFromDevice(bench.dev, padded("5518"));
        QCOMPARE(bench.heard.responses, QStringList { "24,0,15" });
        QCOMPARE(bench.heard.last(), QStringLiteral("plain 25"));
        // Starting with 0x49, the motherboard's own reply 73, which has no SOH in front.
        bench.c.onCommandReceivedFromDevice(bench.dev, padded("49aa040300"));
        // Reported under type 15 with only the channel version, 4.3.0, set.
        QCOMPARE(bench.heard.versions.last(), (QStringList { "15", "N/A", "4.3.0", "N/A" }));
    }

    void versionReplies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("reply"); // hex
        QTest::addColumn<QStringList>("report");
        const QString na = QStringLiteral("N/A");
        QTest::newRow("16: byte 2 first")
            << "LightSource Driver" << QByteArray("100302") << QStringList { "15", na, na, "2.3" };
        // The type number follows the device name: 15, 16 or 7 in these rows.
        QTest::newRow("21") << "KAVOR Driver" << QByteArray("1504aa010203") << QStringList { "16", "1.2.3", na, na };
        QTest::newRow("22") << "Memory Manager" << QByteArray("16aa040100") << QStringList { "7", na, "4.1.0", na };
        QTest::newRow("7") << "LightSource Driver" << QByteArray("07aa010203") << QStringList { "15", na, "1.2.3", na };
        QTest::newRow("1") << "LightSource Driver" << QByteArray("010103") << QStringList { "15", na, na, "1.3" };
        // Short rows, including a 26 holding only an escape byte, give no report.
        QTest::newRow("22 short") << "LightSource Driver" << QByteArray("16aa0401") << QStringList {};
        QTest::newRow("21 short") << "LightSource Driver" << QByteArray("1504aa0102") << QStringList {};
        QTest::newRow("16 short") << "LightSource Driver" << QByteArray("1003") << QStringList {};
        QTest::newRow("26 short") << "LightSource Driver" << QByteArray("1a") << QStringList {};
        QTest::newRow("26 DLE only") << "LightSource Driver" << QByteArray("1a10") << QStringList {};
    }
    void versionReplies()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, report);
        // Heard only while an update runs.
        {
            LightsourceChannelCommunicator idle;
            Heard heard(&idle);
            // An idle communicator reports nothing for the same bytes.
            idle.onCommandReceivedFromDevice(Board.name(name).build(), QByteArray::fromHex(reply));
            QVERIFY(heard.versions.isEmpty());
        }
        Bench bench(Board.name(name).build(), "3.1.0");
        const int sent = bench.heard.raw.size();
        bench.c.onCommandReceivedFromDevice(bench.dev, QByteArray::fromHex(reply));
        QCOMPARE(bench.heard.versions, report.isEmpty() ? QList<QStringList> {} : QList<QStringList> { report });
        // A short reply sends nothing and reports no progress.
        if (report.isEmpty()) {
            QCOMPARE(bench.heard.raw.size(), sent);
            QVERIFY(bench.heard.responses.isEmpty());
        }
    }

    // On the older road the channels are told to erase again 2000 ms after
    // their version reply, unless an erase was answered by then: a second
    // erase during programming would wipe what they already hold.
    void delayedErase_data()
    {
        QTest::addColumn<bool>("eraseAnswered");
        QTest::newRow("first erase lost") << false;
        QTest::newRow("first erase answered") << true;
    }
    void delayedErase()
    {
        QFETCH(bool, eraseAnswered);
        Bench bench(Board.name("LightSource Driver").build(), "2.9.0");
        QElapsedTimer clock;
        clock.start();
        // The version reply 73 starts the erase delay timer.
        bench.reply(QByteArray::fromHex("49aa040100"));
        if (eraseAnswered)
            bench.reply(QByteArray(1, 24));
        // Erase commands counted once the optional answer has been given.
        const int before = bench.heard.commands.count("framed 24");
        const int delayMs = LightsourceChannelCommunicator::EraseDelayMs;
        if (eraseAnswered) {
            // Waits past the delay with a 300 ms margin; no further erase may appear.
            QTest::qWait(delayMs + 300);
            QCOMPARE(bench.heard.commands.count("framed 24"), before);
        } else {
            // The repeated erase must come, and not before the delay has passed.
            QTRY_COMPARE_WITH_TIMEOUT(bench.heard.commands.count("framed 24"), before + 1, delayMs + 10000);
            QVERIFY2(clock.elapsed() >= delayMs, qPrintable(QString::number(clock.elapsed())));
        }
    }

    void versionQueries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QByteArray>("firmware");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QList<QStringList>>("reports");
        const QString na = QStringLiteral("N/A");
        // A light source gets four application queries and no report yet.
        QTest::newRow("light source") << "LightSource Driver" << quint16(1) << QByteArray("LS")
                                      << QStringList { "app 1", "app 7", "app 21", "app 22" } << QList<QStringList> {};
        // A hybrid LED driver is reported from its firmware string, 1.4, without any query.
        QTest::newRow("hybrid LED driver") << "Hybrid LED Driver" << quint16(1) << QByteArray("HLDM1.4")
                                           << QStringList {} << QList<QStringList> { { "15", "1.4", na, na } };
        // Release 2 of the channel bootloader is asked with one framed query 1, while release 3 is
        // reported as bootloader 2.0 without a query.
        QTest::newRow("release 2") << "Channel Bootloader" << quint16(2) << QByteArray("LS")
                                   << QStringList { "framed 1" } << QList<QStringList> {};
        QTest::newRow("bootloader") << "Channel Bootloader" << quint16(3) << QByteArray("LS") << QStringList {}
                                    << QList<QStringList> { { "15", na, na, "2.0" } };
    }
    void versionQueries()
    {
        QFETCH(QString, name);
        QFETCH(quint16, release);
        QFETCH(QByteArray, firmware);
        QFETCH(QStringList, commands);
        QFETCH(QList<QStringList>, reports);
        LightsourceChannelCommunicator c;
        Heard heard(&c);
        // Both the queries and the reports are checked right after this call returns.
        c.askForInstalledVersion(Board.name(name).release(release).firmware(firmware).build());
        QCOMPARE(heard.commands, commands);
        QCOMPARE(heard.versions, reports);
    }
};

// Builds main for this test class; the moc include supplies its Q_OBJECT code.
QTEST_MAIN(TestLightsourceChannel)
#include "tst_lightsourcechannel.moc"
