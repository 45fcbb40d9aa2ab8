/*
 * Tests MicroscopeUSB3Communicator's version query and reply parsing with no device attached. The
 * test captures the frames it emits through sendCommandToDevice with QSignalSpy, and decodes them
 * either byte by byte or with decodeRegister. Replies go in through onCommandReceivedFromDevice,
 * and the test checks the sendInstalledVersionToUpdater reports that come out. Each device record
 * comes from the shared Driver builder, changing only the release, uid or pid. A register reply is
 * reported only after askForInstalledVersion has armed the wait (awaitingRegisterReply), and only
 * when it comes from the device that was asked.
 */
#include "firmware/microscope/MicroscopeUSB3Communicator.h"
#include "tests/firmware/microscope/RegisterDecoder.h"
#include "tests/support/DeviceRecordBuilder.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Release 8 is the GQZ3 (12), 10 the GQZ3 KAVOR (13), product 0xF2 with
// release 9 the TV720 (18).
const DeviceRecordBuilder Driver = DeviceRecordBuilder::usb3(0x04B4, 0x00F1)
                                       .name(QStringLiteral("Microscope USB3"))
                                       .uid(QStringLiteral("04B4-00F1-0203-04"));

} // namespace

class TestMicroscopeUSB3 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSignalSpy can only record arguments of registered types; registering them lets the
        // tests read them back with value<T>().
        qRegisterMetaType<QSharedPointer<MovraDeviceInfo>>();
        qRegisterMetaType<nsUpdater::DeviceIdentifier>("nsUpdater::DeviceIdentifier");
        qRegisterMetaType<nsFirmware::DeviceVersions>("nsFirmware::DeviceVersions");
    }

    void bootloaderVersionWriteVector()
    {
        MicroscopeUSB3Communicator c;
        QSignalSpy sent(&c, &AbstractFirmwareCommunicator::sendCommandToDevice);
        c.askForInstalledVersion(Driver.release(8).build());
        QVERIFY(!sent.isEmpty());
        // Argument 0 of sendCommandToDevice is the device and argument 1 is the frame.
        const QByteArray frame = sent.first().at(1).toByteArray();
        QCOMPARE(frame.left(10), QByteArray::fromHex("23070700000600170000"));
        // Byte 10 is the register CRC over bytes 1 to 9, so the leading 0x23 is left out of it.
        QCOMPARE(quint8(frame.at(10)), sim::registerCrc(frame.mid(1, 9)));
        QCOMPARE(frame.at(11), '\r');
        QCOMPARE(frame.size(), 12);
    }

    void versionQuery_data()
    {
        QTest::addColumn<int>("release");
        // Each entry is one expected frame, in the order it is sent.
        QTest::addColumn<QList<QByteArray>>("writes"); // empty: the read of register 0
        QTest::newRow("GQZ3") << 8 << QList<QByteArray> { "\x17", "", "\x16" };
        // The KAVOR release gets one more write than the GQZ3, so four frames are expected instead
        // of three.
        QTest::newRow("GQZ3 KAVOR") << 10 << QList<QByteArray> { "\x17", "", "\x16", "\x47" };
    }

    void versionQuery()
    {
        QFETCH(int, release);
        QFETCH(QList<QByteArray>, writes);
        MicroscopeUSB3Communicator c;
        QSignalSpy sent(&c, &AbstractFirmwareCommunicator::sendCommandToDevice);
        QElapsedTimer clock;
        clock.start();
        c.askForInstalledVersion(Driver.release(quint16(release)).build());
        // The driver's pauses: four of 100 ms.
        QVERIFY(clock.elapsed() >= 400);
        // The query ends by leaving the communicator waiting for the register-0 reply; replies()
        // depends on this for its register rows.
        QVERIFY(c.awaitingRegisterReply());
        QCOMPARE(sent.size(), writes.size());
        for (int i = 0; i < writes.size(); ++i) {
            const DecodedRegister d = decodeRegister(sent.at(i).at(1).toByteArray());
            QVERIFY2(d.valid, qPrintable(sent.at(i).at(1).toByteArray().toHex()));
            if (writes.at(i).isEmpty()) {
                QVERIFY(!d.write);
                QCOMPARE(d.address, 0u);
            } else {
                QVERIFY(d.write);
                QCOMPARE(d.address, 0x600u);
                // Each write carries three data bytes: the one-byte command followed by two zero
                // bytes.
                QCOMPARE(d.data, writes.at(i) + QByteArray(2, '\0'));
            }
        }
    }

    void replies_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QByteArray>("reply");
        // The order is motherboard, channel, bootloader.
        QTest::addColumn<QStringList>("versions"); // empty: no report

        const QString na = QStringLiteral("N/A");
        // The version is built from bytes 0, 1 and 4, so 05 02 03 04 09 gives "5.2.9" and the
        // middle two bytes are ignored.
        QTest::newRow("register reply 5")
            << true << QByteArray("\x05\x02\x03\x04\x09", 5) << QStringList { "5.2.9", na, na };
        QTest::newRow("register reply 1")
            << true << QByteArray("\x01\x00\x07\x04\x03", 5) << QStringList { "1.0.3", na, na };
        // The same bytes sent without a prior query give no report, because the wait was never
        // armed.
        QTest::newRow("5 without a register read") << false << QByteArray("\x05\x02\x03\x04\x09", 5) << QStringList();
        // The last byte is read as signed, so 0xFF appears as -1 in "2.1.-1".
        QTest::newRow("motherboard reply")
            << false << QByteArray("\x15\x02\x01\x00\x00\xFF", 6) << QStringList { "2.1.-1", na, na };
        QTest::newRow("channel version") << false << QByteArray("\x16\x00\x01\x02\x03", 5)
                                         << QStringList { na, "1.2.3", na };
        // Only bytes 2 and 4 are used, so 00 02 09 05 gives "2.5".
        QTest::newRow("bootloader version")
            << false << QByteArray("\x17\x00\x02\x09\x05", 5) << QStringList { na, na, "2.5" };
        QTest::newRow("acknowledgement dropped") << true << QByteArray("\x4F\x05\x01\x02\x03", 5) << QStringList();
        // A reply one byte too short for its kind gives no report, whether or not a query was
        // made.
        QTest::newRow("short channel version") << false << QByteArray("\x16\x00\x01\x02", 4) << QStringList();
        QTest::newRow("short register reply") << true << QByteArray("\x05\x02\x03\x04", 4) << QStringList();
        QTest::newRow("empty") << true << QByteArray() << QStringList();
    }

    void replies()
    {
        QFETCH(bool, asked);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, versions);
        MicroscopeUSB3Communicator c;
        QSignalSpy reports(&c, &AbstractFirmwareCommunicator::sendInstalledVersionToUpdater);
        const auto device = Driver.release(8).build();
        if (asked)
            c.askForInstalledVersion(device);
        c.onCommandReceivedFromDevice(device, reply);
        QCOMPARE(reports.size(), versions.isEmpty() ? 0 : 1);
        if (versions.isEmpty())
            return;
        // Release 8 is reported as GQZ3.
        QCOMPARE(int(reports.first().at(0).value<nsUpdater::DeviceIdentifier>()), int(nsUpdater::GQZ3));
        const auto v = reports.first().at(1).value<nsFirmware::DeviceVersions>();
        QCOMPARE(QStringList({ v.motherboardVersion, v.channelVersion, v.bootloaderVersion }), versions);
        QCOMPARE(reports.first().at(2).toString(), device->uid());
    }

    // Every reply of a version burst reaches every communicator: another
    // driver's register reply, come first, leaves this one waiting for its
    // own.
    void anotherDriversRegisterReplyFirst()
    {
        const auto asked = Driver.release(8).build();
        // The two records differ only in uid, so the reply is matched to the asked device by uid.
        const auto other = Driver.release(8).uid(QStringLiteral("04B4-00F1-0203-05")).build();
        MicroscopeUSB3Communicator c;
        QSignalSpy reports(&c, &AbstractFirmwareCommunicator::sendInstalledVersionToUpdater);
        c.askForInstalledVersion(asked);
        c.onCommandReceivedFromDevice(other, QByteArray("\x05\x07\x01\x00\x02", 5));
        QVERIFY(c.awaitingRegisterReply());
        c.onCommandReceivedFromDevice(asked, QByteArray("\x05\x02\x03\x04\x09", 5));
        // The asked device's own reply clears the wait and gives exactly one report.
        QVERIFY(!c.awaitingRegisterReply());
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().at(2).toString(), asked->uid());
        QCOMPARE(reports.first().at(1).value<nsFirmware::DeviceVersions>().motherboardVersion, QStringLiteral("5.2.9"));
    }

    void otherTypesIgnored()
    {
        MicroscopeUSB3Communicator c;
        QSignalSpy reports(&c, &AbstractFirmwareCommunicator::sendInstalledVersionToUpdater);
        // This bootloader reply is the same one that row "bootloader version" reports; from a
        // TV720 record it is dropped.
        c.onCommandReceivedFromDevice(Driver.pid(0x00F2).release(9).build(), QByteArray("\x17\x00\x02\x09\x05", 5));
        QCOMPARE(reports.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMicroscopeUSB3)
#include "tst_microscopeusb3.moc"
