/*
 * Tests MicroscopeUSB3ChannelCommunicator's firmware update of the channel. Intel HEX files are
 * written to a temporary folder and passed to updateFirmware. Each command goes out as a register
 * write to 0x600, and payloads() unwraps those writes back to the channel's bytes. Replies fed
 * through onCommandReceivedFromDevice drive the update: entry into the bootloader, erase,
 * programming packets and the CRC check. throughTheChannel loops every frame through
 * sim::Usb3Channel and queues its answers back; the other tests feed replies by hand and set short
 * reply timeouts so the no-reply paths end quickly.
 */
#include "firmware/microscope/MicroscopeUSB3ChannelCommunicator.h"
#include "tests/firmware/microscope/RegisterDecoder.h"
#include "tests/firmware/microscope/sim/SimUsb3Channel.h"
#include "tests/support/DeviceRecordBuilder.h"
#include "tests/support/IntelHex.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Frames = QList<QByteArray>;

// Every test builds from this release-8 record, usually adding its own uid.
const DeviceRecordBuilder Driver = DeviceRecordBuilder::usb3(0x04B4, 0x00F1).release(8); // GQZ3

// The triple given to updateFirmware is motherboard, channel, bootloader, and NA stands for an
// unknown version.
const QString NA = QStringLiteral("N/A");

// The channel's payloads of the frames sent so far; every frame must be a
// valid register write to 0x600.
QList<QByteArray> payloads(const QSignalSpy& sent)
{
    QList<QByteArray> out;
    for (const auto& call : sent) {
        const DecodedRegister d = decodeRegister(call.at(1).toByteArray());
        // On the first frame that is not a valid write to 0x600, the whole result becomes a single
        // entry naming that frame in hex, so any comparison fails and shows the offending frame.
        if (!d.valid || !d.write || d.address != 0x600)
            return { QByteArray("invalid frame ") + call.at(1).toByteArray().toHex() };
        out.append(d.data);
    }
    return out;
}

} // namespace

class TestMicroscopeUSB3Channel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes contiguous data records starting at address 0, then an end-of-file record of type 1.
    // It returns an empty path if the file cannot be opened.
    QString writeRecords(const QString& name, const QList<int>& dataSizes)
    {
        QList<QByteArray> records;
        quint16 address = 0;
        for (int size : dataSizes) {
            QByteArray data(size, '\0');
            for (int i = 0; i < size; ++i)
                data[i] = char(address + i);
            records.append(IntelHex::record(address, 0, data));
            address = quint16(address + size);
        }
        records.append(IntelHex::record(0, 1, {}));
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(IntelHex::text(records, "\r\n"));
        return path;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QSharedPointer<MovraDeviceInfo>>();
        qRegisterMetaType<nsFirmware::MessageStatus>("nsFirmware::MessageStatus");
        qRegisterMetaType<nsUpdater::DeviceIdentifier>("nsUpdater::DeviceIdentifier");
        qRegisterMetaType<nsFirmware::DeviceVersions>("nsFirmware::DeviceVersions");
        QVERIFY(m_dir.isValid());
    }

    void programmingPacket_data()
    {
        // For example, 16 data bytes make a 21-byte record: five bytes of overhead are added to
        // each record.
        QTest::addColumn<QList<int>>("dataSizes"); // a record is its data + 5 bytes
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("n");
        // n is the number of record bytes packed into the first packet; f is the packet's size
        // field, which also sets the zero padding.
        QTest::addColumn<int>("f");
        // Two 21-byte records fit, so n = 42; f = 56 gives a packet of 59 bytes: a 4-byte header,
        // 42 record bytes and 13 zeros.
        QTest::newRow("21-byte records: two") << QList<int> { 16, 16, 16 } << 2 << 42 << 56;
        QTest::newRow("7 then 21-byte records: three") << QList<int> { 2, 16, 16, 16 } << 3 << 49 << 56;
        QTest::newRow("7-byte records: five") << QList<int> { 2, 2, 2, 2, 2, 2 } << 5 << 35 << 56;
        QTest::newRow("one 69-byte record") << QList<int> { 64, 16 } << 1 << 69 << 72;
        // n = 56 would overflow a payload of n + 3: it grows to the next size.
        QTest::newRow("two 28-byte records") << QList<int> { 23, 23, 23 } << 2 << 56 << 64;
    }

    void programmingPacket()
    {
        QFETCH(QList<int>, dataSizes);
        QFETCH(int, records);
        QFETCH(int, n);
        QFETCH(int, f);
        const QString path = writeRecords(QStringLiteral("packet.hex"), dataSizes);
        MicroscopeUSB3ChannelCommunicator c;
        QSignalSpy sent(&c, &AbstractFirmwareCommunicator::sendCommandToDevice);
        const auto device = Driver.uid(QStringLiteral("04B4-00F1-0203-04")).build();
        QVERIFY(c.updateFirmware(path, device, { NA, NA, NA }));
        // A zero status on the erase reply lets the first programming packet go out. That packet
        // gets no reply, so exactly two frames are expected.
        c.onCommandReceivedFromDevice(device, QByteArray("\x18\x00\x00", 3));
        const QList<QByteArray> p = payloads(sent);
        QCOMPARE(p.size(), 2);
        QCOMPARE(p.at(0), QByteArray("\x18\x00\x00", 3));
        const QByteArray packet = p.at(1);
        QCOMPARE(packet.size(), f + 3);
        // The header is the command 25, a zero, f, and then n.
        QCOMPARE(int(packet.at(0)), 25);
        QCOMPARE(int(packet.at(1)), 0);
        QCOMPARE(int(quint8(packet.at(2))), f);
        QCOMPARE(int(quint8(packet.at(3))), n);
        QByteArray expected;
        quint16 address = 0;
        // Rebuilds the first `records` records exactly as writeRecords made them.
        for (int i = 0; i < records; ++i) {
            QByteArray data(dataSizes.at(i), '\0');
            for (int j = 0; j < data.size(); ++j)
                data[j] = char(address + j);
            expected += IntelHex::record(address, 0, data);
            address = quint16(address + data.size());
        }
        QCOMPARE(packet.mid(4, n).toHex(), expected.toHex());
        // The padding is f - 1 - n zero bytes, which brings the packet size to f + 3.
        QCOMPARE(packet.mid(4 + n), QByteArray(f - 1 - n, '\0'));
        // The register write's length byte holds the whole payload.
        QCOMPARE(int(quint8(sent.at(1).at(1).toByteArray().at(2))), packet.size() + 4);
    }

    // A whole update against the simulated channel: its flash ends equal to
    // the file's image only when every packet arrived whole.
    void throughTheChannel_data()
    {
        QTest::addColumn<QString>("fault");
        // errorCode is the code of the final response. The success row also ends with code 26, but
        // with the Success status.
        QTest::addColumn<int>("errorCode"); // 0: success
        QTest::newRow("updated") << "" << 0;
        QTest::newRow("CRC mismatch") << "stuck byte" << 26;
        QTest::newRow("erase status error") << "erase error" << 24;
    }

    void throughTheChannel()
    {
        QFETCH(QString, fault);
        QFETCH(int, errorCode);
        QByteArray image(3000, '\0');
        // Consecutive bytes differ, so a stuck byte or a packet in the wrong place shows up in the
        // flash. For example, byte 1234 is (1234 * 37 + 11) & 0xFF = 101.
        for (int i = 0; i < image.size(); ++i)
            image[i] = char((i * 37 + 11) & 0xFF);
        const QString path = m_dir.filePath(QStringLiteral("channel.hex"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Records of 28 bytes too: n = 56 goes whole into a bigger packet.
            file.write(IntelHex::file({ { 0u, image } }, 23));
        }
        sim::Usb3Channel channel;
        if (fault == "stuck byte")
            channel.setStuckByte(1234, char(~image.at(1234)));
        else if (fault == "erase error")
            channel.setEraseStatus(1);

        MicroscopeUSB3ChannelCommunicator c;
        // Two seconds gives every step time to finish within the test's 10 s wait.
        c.setReplyTimeout(2000);
        const auto device = Driver.uid(QStringLiteral("u")).build();
        QList<QPair<int, int>> responses;
        connect(&c, &AbstractFirmwareCommunicator::sendDeviceResponseToUpdater, this,
                [&](char code, nsFirmware::MessageStatus status, int) {
                    responses.append({ int(code), int(status) });
                });
        connect(&c, &AbstractFirmwareCommunicator::sendCommandToDevice, this,
                [&](QSharedPointer<MovraDeviceInfo>, QByteArray frame) {
                    // The simulated channel answers at once. The answer is queued, and device and
                    // reply are captured by value, so it reaches the communicator only after the
                    // sendCommandToDevice emission has returned.
                    const QByteArray reply = channel.receive(frame);
                    if (!reply.isEmpty())
                        QMetaObject::invokeMethod(
                            &c, [&c, device, reply] { c.onCommandReceivedFromDevice(device, reply); },
                            Qt::QueuedConnection);
                });
        QVERIFY(c.updateFirmware(path, device, { NA, NA, NA }));
        // The test waits for the first response that is not InProgress, whether it is a success or
        // an error.
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const auto& r : responses) {
                    if (r.second != nsFirmware::InProgress)
                        return true;
                }
                return false;
            },
            10000));
        // The short wait leaves time for anything still queued, so the checks below see the whole
        // exchange.
        QTest::qWait(100);
        // The simulated channel rejected none of the frames it received.
        QCOMPARE(channel.rejectedFrames(), 0);
        if (errorCode == 0) {
            QCOMPARE(responses.last(), qMakePair(26, int(nsFirmware::Success)));
            QVERIFY(channel.jumped());
            QCOMPARE(channel.flash().left(image.size()).toHex(), image.toHex());
        } else {
            QCOMPARE(responses.last(), qMakePair(errorCode, int(nsFirmware::Error)));
            // After a failed update the channel never jumps to its application.
            QVERIFY(!channel.jumped());
        }
    }

    void channelEntersItsBootloaderFirst_data()
    {
        QTest::addColumn<QString>("channelVersion");
        QTest::addColumn<bool>("entered");
        // A known channel version makes updateFirmware send 1C 00 00 before the erase; with NA it
        // starts at the erase.
        QTest::newRow("channel version read") << "1.2.3" << true;
        QTest::newRow("no channel version") << NA << false;
    }

    void channelEntersItsBootloaderFirst()
    {
        QFETCH(QString, channelVersion);
        QFETCH(bool, entered);
        const QString path = writeRecords(QStringLiteral("enter.hex"), { 16 });
        MicroscopeUSB3ChannelCommunicator c;
        QSignalSpy sent(&c, &AbstractFirmwareCommunicator::sendCommandToDevice);
        QElapsedTimer clock;
        clock.start();
        // The timing is measured around the whole call, because the one-second pause happens
        // inside updateFirmware before it returns.
        QVERIFY(c.updateFirmware(path, Driver.uid(QStringLiteral("u")).build(), { NA, channelVersion, NA }));
        const qint64 elapsed = clock.elapsed();
        QList<QByteArray> expected;
        if (entered)
            expected.append(QByteArray("\x1C\x00\x00", 3));
        expected.append(QByteArray("\x18\x00\x00", 3));
        // The commands tell whether it was told to enter; once told, it is
        // given its second before the erase.
        QCOMPARE(payloads(sent), expected);
        if (entered)
            QVERIFY2(elapsed >= 1000, qPrintable(QString::number(elapsed)));
    }

    void unreadableFileSendsNothing()
    {
        MicroscopeUSB3ChannelCommunicator c;
        QSignalSpy sent(&c, &AbstractFirmwareCommunicator::sendCommandToDevice);
        // When the file cannot be read, updateFirmware returns false before sending anything, not
        // even the erase.
        QVERIFY(!c.updateFirmware(m_dir.filePath(QStringLiteral("missing.hex")),
                                  Driver.uid(QStringLiteral("u")).build(), { NA, NA, NA }));
        QCOMPARE(sent.size(), 0);
    }

    // Failures end the update as an error and send nothing more.
    void failures_data()
    {
        QTest::addColumn<Frames>("replies");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("progress");
        // Only the erase status error reports a progress value (15); every other failure reports
        // -1.
        QTest::newRow("erase status error") << Frames { QByteArray("\x18\x00\x01", 3) } << 24 << 15;
        // The file holds one 16-byte record, so one programming acknowledgement leads straight to
        // the CRC reply, whose value is rejected.
        QTest::newRow("CRC mismatch") << Frames { QByteArray("\x18\x00\x00", 3), QByteArray("\x19\x00", 2),
                                                  QByteArray("\x1A\x00\x12\x34", 4) }
                                      << 26 << -1;
        // With no reply, the error code is that of the step left waiting: 24 for the erase, 25 for
        // the programming.
        QTest::newRow("no reply to the erase") << Frames() << 24 << -1;
        QTest::newRow("no reply to the programming") << Frames { QByteArray("\x18\x00\x00", 3) } << 25 << -1;
    }

    void failures()
    {
        QFETCH(Frames, replies);
        QFETCH(int, code);
        QFETCH(int, progress);
        const QString path = writeRecords(QStringLiteral("fail.hex"), { 16 });
        MicroscopeUSB3ChannelCommunicator c;
        // A 200 ms timeout makes the no-reply rows fail well within the 10 s wait.
        c.setReplyTimeout(200);
        QSignalSpy sent(&c, &AbstractFirmwareCommunicator::sendCommandToDevice);
        QSignalSpy responses(&c, &AbstractFirmwareCommunicator::sendDeviceResponseToUpdater);
        const auto device = Driver.uid(QStringLiteral("u")).build();
        QVERIFY(c.updateFirmware(path, device, { NA, NA, NA }));
        for (const QByteArray& reply : replies)
            c.onCommandReceivedFromDevice(device, reply);
        QTRY_VERIFY_WITH_TIMEOUT(!responses.isEmpty()
                                     && responses.last().at(1).value<nsFirmware::MessageStatus>() == nsFirmware::Error,
                                 10000);
        QCOMPARE(int(responses.last().at(0).value<char>()), code);
        QCOMPARE(responses.last().at(2).toInt(), progress);
        // A failed update never emits a Success response.
        for (const auto& r : responses)
            QVERIFY(r.at(1).value<nsFirmware::MessageStatus>() != nsFirmware::Success);
        const int sentAtError = sent.size();
        // Waiting twice the reply timeout would reveal a retry or a frame sent after the failure.
        QTest::qWait(400);
        QCOMPARE(sent.size(), sentAtError);
        QCOMPARE(c.isUpdating(), 0);
    }

    // Another driver's replies never drive this update.
    void secondDeviceIgnored()
    {
        const QString path = writeRecords(QStringLiteral("second.hex"), { 16 });
        MicroscopeUSB3ChannelCommunicator c;
        QSignalSpy sent(&c, &AbstractFirmwareCommunicator::sendCommandToDevice);
        QSignalSpy responses(&c, &AbstractFirmwareCommunicator::sendDeviceResponseToUpdater);
        QVERIFY(c.updateFirmware(path, Driver.uid(QStringLiteral("first")).build(), { NA, NA, NA }));
        c.onCommandReceivedFromDevice(Driver.uid(QStringLiteral("second")).build(), QByteArray("\x18\x00\x00", 3));
        // Even an error status from the other device does not end this update; only the erase
        // frame is ever sent.
        c.onCommandReceivedFromDevice(Driver.uid(QStringLiteral("second")).build(), QByteArray("\x18\x00\x01", 3));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(responses.size(), 0);
    }

    void versionReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("versions");
        QTest::newRow("bootloader") << QByteArray("\x17\x00\x02\x09\x05", 5) << QStringList { NA, NA, "2.5" };
        QTest::newRow("channel") << QByteArray("\x16\x00\x04\x01\x07", 5) << QStringList { NA, "4.1.7", NA };
        QTest::newRow("short") << QByteArray("\x17\x00\x02\x09", 4) << QStringList();
    }

    void versionReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, versions);
        const QString path = writeRecords(QStringLiteral("version.hex"), { 16 });
        MicroscopeUSB3ChannelCommunicator c;
        QSignalSpy reports(&c, &AbstractFirmwareCommunicator::sendInstalledVersionToUpdater);
        const auto device = Driver.uid(QStringLiteral("u")).build();
        // Version replies are still parsed and reported while an update is running.
        QVERIFY(c.updateFirmware(path, device, { NA, NA, NA }));
        c.onCommandReceivedFromDevice(device, reply);
        QCOMPARE(reports.size(), versions.isEmpty() ? 0 : 1);
        if (versions.isEmpty())
            return;
        const auto v = reports.first().at(1).value<nsFirmware::DeviceVersions>();
        QCOMPARE(QStringList({ v.motherboardVersion, v.channelVersion, v.bootloaderVersion }), versions);
        // A TV720's reply is not the channel's.
        auto tv720 = Driver.uid(QStringLiteral("u")).build();
        // Same uid but the TV720's pid and release: the reply is still ignored, so matching is not
        // by uid alone.
        tv720->setPid(0x00F2);
        tv720->setReleaseNumber(9);
        c.onCommandReceivedFromDevice(tv720, reply);
        QCOMPARE(reports.size(), 1);
    }
};

// The tests use no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestMicroscopeUSB3Channel)
#include "tst_microscopeusb3channel.moc"
