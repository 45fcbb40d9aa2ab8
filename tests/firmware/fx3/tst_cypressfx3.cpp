/*
 * Runs CypressFX3Communicator with no USB at all: it checks the bytes of its control commands and
 * its version query, parses version replies, and drives whole updates against sim::Fx3Bridge. The
 * Rig struct connects the communicator's control commands straight to the bridge and posts each
 * non-empty reply back through a queued call, so answers arrive on a later event-loop turn. Rig
 * also records every updater response as a code and status pair. initTestCase builds the MCS image
 * once for updateCommands and update, and skips every case when the external tools are missing.
 */
#include "firmware/fx3/CypressFX3Communicator.h"
#include "tests/firmware/fx3/sim/SimFx3Bridge.h"
#include "tests/support/DeviceRecordBuilder.h"
#include "tests/support/McsFixture.h"
#include "tests/support/sim/SimRegisterCrc.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using Response = QPair<int, int>; // code, status

// anotherConsolesVersionFirst derives a second device from this builder by changing only its uid,
// so the two differ in nothing else.
const DeviceRecordBuilder Tv720 =
    DeviceRecordBuilder::usb3(0x04B4, 0x00F2).release(9).uid(QStringLiteral("04B4-00F2-0203-04"));

// A TV720's version reply: the mark at index 3, the version from index 16.
QByteArray versionReply(char minor, char major)
{
    // Eighteen bytes so both version bytes fit; versionReply(2, 7) reads back as "7.2", major
    // before minor, and versionReplies cuts it to 17 bytes for the too-short case.
    QByteArray reply(18, '\0');
    reply[3] = 13;
    reply[16] = minor;
    reply[17] = major;
    return reply;
}

// CRC-16/XMODEM, written here again.
quint16 xmodem(const QByteArray& bytes)
{
    // The initial value is zero and there is no final XOR; each byte is XORed into the top of the
    // register and shifted out most significant bit first through polynomial 0x1021.
    quint16 crc = 0;
    for (char c : bytes) {
        crc ^= quint16(quint8(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// Reported for each of the three versions that a reply does not carry.
const QString NA = QStringLiteral("N/A");

} // namespace

class TestCypressFX3 : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_mcs;
    QByteArray m_reference;

    // The communicator's control commands go to the bridge, its answers come
    // back as the USB layer hands them on, one event later.
    struct Rig
    {
        CypressFX3Communicator c;
        sim::Fx3Bridge bridge;
        QSharedPointer<MovraDeviceInfo> device = Tv720.build();
        QList<Response> responses;
        // When false, every command is dropped, so the communicator hears nothing back.
        bool answering = true;
        // -1 answers without limit, a positive count answers that many more commands, and 0 leaves
        // the bridge silent so the reply timeout must end the update.
        int answersLeft = -1;

        Rig()
        {
            QObject::connect(&c, &AbstractFirmwareCommunicator::sendDeviceResponseToUpdater, &c,
                             [this](char code, nsFirmware::MessageStatus status, int) {
                                 // InProgress reports are kept as well, so ended() and count() see
                                 // the whole sequence.
                                 responses.append({ int(code), int(status) });
                             });
            QObject::connect(
                &c, &AbstractFirmwareCommunicator::sendCtrlCmdToDevice, &c,
                [this](QSharedPointer<MovraDeviceInfo>, QByteArray command) {
                    // The connection is direct, so the bridge handles the command inside the emit.
                    // The reply is queued so the communicator is not re-entered while it is still
                    // sending.
                    if (!answering || answersLeft == 0)
                        return;
                    if (answersLeft > 0)
                        --answersLeft;
                    const QByteArray reply = bridge.control(command);
                    // An empty reply from the bridge means no answer, and nothing is posted.
                    if (!reply.isEmpty())
                        QMetaObject::invokeMethod(
                            &c, [this, reply] { c.onCommandReceivedFromDevice(device, reply); }, Qt::QueuedConnection);
                },
                Qt::DirectConnection);
        }
        // True once any response is Success or Error, that is, not InProgress.
        bool ended() const
        {
            for (const Response& r : responses) {
                if (r.second != nsFirmware::InProgress)
                    return true;
            }
            return false;
        }
        int count(int status) const
        {
            int n = 0;
            for (const Response& r : responses)
                n += r.second == status;
            return n;
        }
    };

private slots:
    void initTestCase()
    {
        // QSignalSpy and queued connections can only carry these argument types once they are
        // registered.
        qRegisterMetaType<QSharedPointer<MovraDeviceInfo>>();
        qRegisterMetaType<nsFirmware::MessageStatus>("nsFirmware::MessageStatus");
        qRegisterMetaType<nsUpdater::DeviceIdentifier>("nsUpdater::DeviceIdentifier");
        qRegisterMetaType<nsFirmware::DeviceVersions>("nsFirmware::DeviceVersions");
        QVERIFY(m_dir.isValid());
        // The image is 400 × 16 = 6400 bytes of data, the size update compares against the
        // bridge's flash.
        McsFixture fixture;
        // 400 records of 16 bytes, in two 64 KiB sectors.
        switch (fixture.make(m_dir.path(), 400 * 16, 7)) {
        case McsFixture::Outcome::ToolsMissing: QSKIP("srec_cat and objcopy make and check the MCS fixture");
        case McsFixture::Outcome::Failed: QFAIL(qPrintable(fixture.error));
        case McsFixture::Outcome::Made: break;
        }
        m_mcs = fixture.path;
        m_reference = fixture.reference;
    }

    void controlVectors()
    {
        CypressFX3Communicator c;
        QSignalSpy sent(&c, &AbstractFirmwareCommunicator::sendCtrlCmdToDevice);
        QVERIFY(c.sendBootloaderCommand(1, Tv720.build()));
        QVERIFY(c.sendBootloaderCommand(5, Tv720.build()));
        // Command 6 is refused, and command 3 is refused before updateFirmware has loaded a file.
        // The spy's count of two shows that a refused command emits nothing.
        QVERIFY(!c.sendBootloaderCommand(6, Tv720.build()));
        QVERIFY(!c.sendBootloaderCommand(3, Tv720.build())); // no file
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).at(1).toByteArray().toHex(), QByteArray("0100000000001901ab8855"));
        QCOMPARE(sent.at(1).at(1).toByteArray().toHex(), QByteArray("05000000000002"));
    }

    void updateCommands()
    {
        CypressFX3Communicator c;
        QSignalSpy sent(&c, &AbstractFirmwareCommunicator::sendCtrlCmdToDevice);
        // A missing file fails before any command goes out.
        QVERIFY(!c.updateFirmware(m_dir.filePath(QStringLiteral("missing.mcs")), Tv720.build(), {}));
        QCOMPARE(sent.size(), 0);
        QVERIFY(c.updateFirmware(m_mcs, Tv720.build(), {}));
        QCOMPARE(sent.size(), 1);
        // A loaded file sends code 2 at once; in update, an erase that keeps failing ends with
        // error code 2.
        QCOMPARE(sent.at(0).at(1).toByteArray().toHex(), QByteArray("02000000000005"));
        QVERIFY(c.sendBootloaderCommand(4, Tv720.build()));
        const QByteArray crc = sent.at(1).at(1).toByteArray();
        // Seven header bytes, then a 13-byte payload that starts with code 4. The last two payload
        // bytes hold the CRC-16/XMODEM of the 11 bytes before them, low byte first.
        QCOMPARE(crc.size(), 7 + 13);
        QCOMPARE(crc.left(7).toHex(), QByteArray("04000000000004"));
        QCOMPARE(crc.at(7), char(4));
        const quint16 check = quint16(quint8(crc.at(18)) | quint8(crc.at(19)) << 8);
        QCOMPARE(check, xmodem(crc.mid(7, 11)));
    }

    void versionQuery()
    {
        CypressFX3Communicator c;
        QSignalSpy sent(&c, &AbstractFirmwareCommunicator::sendCommandToDevice);
        // A USB3 device with product id 0x00F1 gets no query; the TV720 gets exactly one.
        c.askForInstalledVersion(
            DeviceRecordBuilder::usb3(0x04B4, 0x00F1).release(8).uid(QStringLiteral("gqz3")).build());
        QCOMPARE(sent.size(), 0);
        c.askForInstalledVersion(Tv720.build());
        QCOMPARE(sent.size(), 1);
        const QByteArray frame = sent.first().at(1).toByteArray();
        // The frame is five fixed bytes, the register CRC of bytes 1 to 4 at index 5, a carriage
        // return, and zero padding up to 16 bytes.
        QCOMPARE(frame.size(), 16);
        QCOMPARE(frame.left(5).toHex(), QByteArray("2308020001"));
        QCOMPARE(quint8(frame.at(5)), sim::registerCrc(frame.mid(1, 4)));
        QCOMPARE(frame.at(6), '\r');
        QCOMPARE(frame.mid(7), QByteArray(9, '\0'));
    }

    void versionReplies_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("versions");
        const QByteArray marked = versionReply(2, 7);
        QByteArray unmarked = marked;
        // With mark 12 instead of 13, no report is made.
        unmarked[3] = 12;
        QTest::newRow("TV720 version") << true << marked << QStringList { "7.2", NA, NA };
        QTest::newRow("without its mark") << true << unmarked << QStringList();
        QTest::newRow("too short for its version") << true << marked.left(17) << QStringList();
        // Rows with asked false show that boot info, channel and bootloader replies are parsed
        // unasked. The bootloader row reads bytes 2 and 4 as "2.5", skipping the 9 at index 3.
        QTest::newRow("boot info") << false << QByteArray("\x01\x03\x04", 3) << QStringList { NA, NA, "3.4" };
        QTest::newRow("channel") << false << QByteArray("\x16\x00\x01\x02\x03", 5) << QStringList { NA, "1.2.3", NA };
        QTest::newRow("bootloader") << false << QByteArray("\x17\x00\x02\x09\x05", 5) << QStringList { NA, NA, "2.5" };
        QTest::newRow("short bootloader") << false << QByteArray("\x17\x00\x02", 3) << QStringList();
    }

    void versionReplies()
    {
        QFETCH(bool, asked);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, versions);
        CypressFX3Communicator c;
        QSignalSpy reports(&c, &AbstractFirmwareCommunicator::sendInstalledVersionToUpdater);
        if (asked)
            c.askForInstalledVersion(Tv720.build());
        c.onCommandReceivedFromDevice(Tv720.build(), reply);
        // An empty expected list means no report at all.
        QCOMPARE(reports.size(), versions.isEmpty() ? 0 : 1);
        if (versions.isEmpty())
            return;
        const auto v = reports.first().at(1).value<nsFirmware::DeviceVersions>();
        QCOMPARE(QStringList({ v.motherboardVersion, v.channelVersion, v.bootloaderVersion }), versions);
    }

    // Every reply of a version burst reaches every communicator: another
    // console's version, come first, leaves this one waiting for its own.
    void anotherConsolesVersionFirst()
    {
        const auto asked = Tv720.build();
        const auto other = Tv720.uid(QStringLiteral("04B4-00F2-0203-05")).build();
        CypressFX3Communicator c;
        QSignalSpy reports(&c, &AbstractFirmwareCommunicator::sendInstalledVersionToUpdater);
        c.askForInstalledVersion(asked);
        c.onCommandReceivedFromDevice(other, versionReply(1, 7));
        // The other console's reply is not taken for this one, so the communicator keeps waiting.
        QVERIFY(c.awaitingVersionReply());
        c.onCommandReceivedFromDevice(asked, versionReply(2, 7));
        QVERIFY(!c.awaitingVersionReply());
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().at(2).toString(), asked->uid());
        QCOMPARE(reports.first().at(1).value<nsFirmware::DeviceVersions>().motherboardVersion, QStringLiteral("7.2"));
    }

    void update_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("errorCode"); // 0: success
        QTest::newRow("updated") << "" << 0;
        QTest::newRow("erase retried") << "erase fails twice" << 0;
        QTest::newRow("CRC mismatch") << "stuck byte" << 4;
        QTest::newRow("erase keeps failing") << "erase fails" << 2;
        QTest::newRow("device stops answering") << "silent" << 3;
        QTest::newRow("a second device answers") << "second device" << 2;
    }

    void update()
    {
        QFETCH(QString, fault);
        QFETCH(int, errorCode);
        Rig rig;
        // The short timeout lets the silent case end quickly; the 600 ms wait below outlasts it,
        // so a late second report would show in the counts.
        rig.c.setReplyTimeout(500);
        if (fault == "erase fails twice")
            rig.bridge.failErases(1, 2);
        else if (fault == "erase fails")
            rig.bridge.failErases(1, 1000);
        else if (fault == "stuck byte")
            rig.bridge.setStuckByte(0x123, 0x00);
        else if (fault == "silent")
            rig.answersLeft = 3; // the two erases, then one programming command
        QVERIFY(rig.c.updateFirmware(
            m_mcs, fault == "second device" ? Tv720.uid(QStringLiteral("other")).build() : rig.device, {}));
        QVERIFY(QTest::qWaitFor([&] { return rig.ended(); }, 20000));
        QTest::qWait(600);
        if (errorCode == 0) {
            QCOMPARE(rig.count(nsFirmware::Error), 0);
            QCOMPARE(rig.responses.last(), Response(4, nsFirmware::Success));
            QVERIFY(rig.bridge.jumped());
            QCOMPARE(rig.bridge.flash().left(m_reference.size()).toHex(), m_reference.toHex());
            // Up to 191 records a command: 400 data records and the
            // address and end records.
            const QList<int> split = rig.bridge.recordsPerCommand();
            // There are 402 records: 191 + 191 = 382 go in the first two commands, leaving 20 for
            // the third. The check only asks for at least 18.
            QVERIFY(split.size() >= 3);
            QCOMPARE(split.at(0), 191);
            QCOMPARE(split.at(1), 191);
            QVERIFY(split.at(2) >= 18);
        } else {
            // A failure reports exactly one Error and never a Success, and the Error carries the
            // row's code.
            QCOMPARE(rig.count(nsFirmware::Success), 0);
            QCOMPARE(rig.count(nsFirmware::Error), 1);
            QCOMPARE(rig.responses.last(), Response(errorCode, nsFirmware::Error));
            QVERIFY(!rig.bridge.jumped());
        }
        if (fault == "erase fails")
            QCOMPARE(rig.bridge.erases(), 1 + AbstractFirmwareCommunicator::MaxEraseRetries);
    }
};

QTEST_GUILESS_MAIN(TestCypressFX3)
#include "tst_cypressfx3.moc"
