/*
 * Tests the serial grabber's listing pass against a TestPortList that the test edits between
 * passes. Each pass runs directly through refresh, so by the time it returns the grabber has
 * emitted every insertion and removal for that list. The cases check which adapter ids are
 * reported and the uid built from them, and that a port still listed is no news. They also check
 * that adapters sharing a uid count as one device, and that a record naming a terminal is removed
 * before any new record takes that name or uid.
 */
#include "device/serial/SerialGrabber.h"
#include "tests/device/serial/sim/TestPortList.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using Record = QSharedPointer<MovraDeviceInfo>;

// With hasIds false both flags are cleared while vid and pid keep their values, so the "no ids"
// row shows the grabber goes by the flags and not by the numbers.
SerialPortDescription port(const QString& name, quint16 vid, quint16 pid, const QString& serial, bool hasIds = true)
{
    SerialPortDescription p;
    p.portName = name;
    p.hasVendorId = hasIds;
    p.vendorId = vid;
    p.hasProductId = hasIds;
    p.productId = pid;
    p.serialNumber = serial;
    return p;
}

void refresh(SerialGrabber& grabber)
{
    // Called by name over a direct connection, the pass runs now on the test thread and its
    // signals reach the spies before this returns; a false return means no such invokable method.
    QVERIFY(QMetaObject::invokeMethod(&grabber, "refreshAvailableDevices", Qt::DirectConnection));
}

} // namespace

class TestSerialGrabber : public QObject
{
    Q_OBJECT

private slots:
    // A uid is the vid and pid in four hex digits, then the serial text's bytes in hex in groups
    // of two: "PM1" is 50 4D 31, giving 1AD5-0300-504D-31, and an empty serial adds nothing. The
    // FTDI ids carry 255, as they do not tell a stage from a pump.
    void adapters_data()
    {
        QTest::addColumn<int>("vid");
        QTest::addColumn<int>("pid");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("hasIds");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<int>("driverType");
        QTest::addColumn<QString>("uid");
        QTest::newRow("power meter") << 0x1AD5 << 0x0300 << "PM1" << true << true << 20 << "1AD5-0300-504D-31";
        QTest::newRow("inertial module") << 0x1915 << 0x520F << "A7" << true << true << 21 << "1915-520F-4137";
        QTest::newRow("inertial module, bootloader")
            << 0x1915 << 0x521F << "A7" << true << true << 21 << "1915-521F-4137";
        QTest::newRow("base station") << 0x1915 << 0xB007 << "Z" << true << true << 24 << "1915-B007-5A";
        QTest::newRow("stage or pump") << 0x0403 << 0x6001 << "FT1" << true << true << 255 << "0403-6001-4654-31";
        QTest::newRow("empty serial text") << 0x1915 << 0xB007 << "" << true << true << 24 << "1915-B007";
        // driverType and uid are never read for these rows, since the test returns once nothing is
        // reported.
        QTest::newRow("other product") << 0x0403 << 0x6015 << "X" << true << false << 0 << "";
        QTest::newRow("other vendor") << 0x1916 << 0x520F << "X" << true << false << 0 << "";
        QTest::newRow("no ids") << 0x1915 << 0x520F << "X" << false << false << 0 << "";
    }

    void adapters()
    {
        QFETCH(int, vid);
        QFETCH(int, pid);
        QFETCH(QString, serial);
        QFETCH(bool, hasIds);
        QFETCH(bool, reported);
        QFETCH(int, driverType);
        QFETCH(QString, uid);
        auto ports = QSharedPointer<TestPortList>::create();
        ports->plug(port(QStringLiteral("ttyUSB3"), quint16(vid), quint16(pid), serial, hasIds));
        SerialGrabber grabber(ports);
        QSignalSpy inserted(&grabber, &AbstractGrabber::sendDeviceInserted);
        refresh(grabber);
        QCOMPARE(inserted.size(), reported ? 1 : 0);
        if (!reported)
            return;
        const Record record = inserted.first().at(0).value<Record>();
        QCOMPARE(record->uid(), uid);
        QCOMPARE(int(record->driverType()), driverType);
        QCOMPARE(record->commType(), CommType::Serial);
        QCOMPARE(record->status(), DeviceStatus::Available);
        QCOMPARE(record->name(), QStringLiteral("ttyUSB3"));
        QCOMPARE(record->serialNumber(), serial);
        QCOMPARE(int(record->vid()), vid);
        QCOMPARE(int(record->pid()), pid);
        // The same port at the next pass is no news.
        refresh(grabber);
        QCOMPARE(inserted.size(), 1);
    }

    // Two adapters with one uid: the first listed stands for both, and
    // neither comes or goes while the one it names stays, in whatever order
    // they are listed. When that one goes, the device is on the other's
    // terminal: its record goes and a new one names that terminal.
    void sameUid()
    {
        auto ports = QSharedPointer<TestPortList>::create();
        const SerialPortDescription first = port(QStringLiteral("ttyUSB0"), 0x1915, 0x520F, QStringLiteral("S1"));
        const SerialPortDescription second = port(QStringLiteral("ttyUSB1"), 0x1915, 0x520F, QStringLiteral("S1"));
        // Both adapters have the same vid, pid and serial, hence one uid; first is listed ahead of
        // second.
        ports->plug(first);
        ports->plug(second);
        SerialGrabber grabber(ports);
        QSignalSpy inserted(&grabber, &AbstractGrabber::sendDeviceInserted);
        QSignalSpy removed(&grabber, &AbstractGrabber::sendDeviceRemoved);
        refresh(grabber);
        QCOMPARE(inserted.size(), 1);
        const Record record = inserted.first().at(0).value<Record>();
        QCOMPARE(record->name(), QStringLiteral("ttyUSB0"));
        // Unplugging and replugging first puts it behind second in the list, yet the record's
        // ttyUSB0 is still listed, so the new order alone reports nothing.
        ports->unplug(first.portName);
        ports->plug(first);
        refresh(grabber);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(removed.size(), 0);
        // With ttyUSB0 gone the old record is removed and a new one naming ttyUSB1 is inserted,
        // instead of the old one being renamed.
        ports->unplug(first.portName);
        refresh(grabber);
        QCOMPARE(removed.size(), 1);
        QVERIFY(removed.first().at(0).value<Record>() == record);
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted.last().at(0).value<Record>()->name(), QStringLiteral("ttyUSB1"));
        // With neither listed, the second record goes as well, making two removals.
        ports->unplug(second.portName);
        refresh(grabber);
        QCOMPARE(removed.size(), 2);
    }

    // Adapters, each "terminal serial" (all with the ids that do not tell
    // the kind), at one pass and at the next; what the next pass removes
    // (the records that named these terminals) and inserts, in order. A
    // device on a new terminal dropped out and came back while its port was
    // held open.
    void terminalChanges_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("inserted");

        // Rows read "terminal serial"; every adapter has the FTDI ids, so only the serial tells
        // two apart.
        const QString ft1at0 = QStringLiteral("ttyUSB0 FT1");
        const QString ft1at1 = QStringLiteral("ttyUSB1 FT1");
        const QString ft2at0 = QStringLiteral("ttyUSB0 FT2");
        const QString ft2at1 = QStringLiteral("ttyUSB1 FT2");
        QTest::newRow("unchanged") << QStringList { ft1at0 } << QStringList { ft1at0 } << QStringList()
                                   << QStringList();
        QTest::newRow("on a new terminal")
            << QStringList { ft1at0 } << QStringList { ft1at1 } << QStringList { ft1at0 } << QStringList { ft1at1 };
        QTest::newRow("on a new terminal, another adapter on its old one")
            << QStringList { ft1at0 } << QStringList { ft2at0, ft1at1 } << QStringList { ft1at0 }
            << QStringList { ft2at0, ft1at1 };
        QTest::newRow("on the terminal of another adapter that went")
            << QStringList { ft1at0, ft2at1 } << QStringList { ft1at1 } << QStringList { ft1at0, ft2at1 }
            << QStringList { ft1at1 };
        QTest::newRow("two adapters swap terminals")
            << QStringList { ft1at0, ft2at1 } << QStringList { ft2at0, ft1at1 } << QStringList { ft1at0, ft2at1 }
            << QStringList { ft2at0, ft1at1 };
        QTest::newRow("another adapter on a new terminal beside it")
            << QStringList { ft1at0 } << QStringList { ft1at0, ft2at1 } << QStringList() << QStringList { ft2at1 };
    }

    void terminalChanges()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, inserted);

        const auto adapter = [](const QString& row) {
            const QStringList parts = row.split(QLatin1Char(' '));
            return port(parts.at(0), 0x0403, 0x6001, parts.at(1));
        };
        // Same shape as a row, so the reports compare straight against the data.
        const auto named = [](const Record& record) {
            return record->name() + QLatin1Char(' ') + record->serialNumber();
        };
        auto ports = QSharedPointer<TestPortList>::create();
        for (const QString& row : qAsConst(before))
            ports->plug(adapter(row));
        SerialGrabber grabber(ports);
        // The live records, as a listener holds them, checked at each report.
        QList<Record> live;
        QList<Record> gone;
        QStringList removals;
        QStringList insertions;
        QString fault;
        // An insertion that shares a name or uid with a live record means the old one was not
        // removed first: in "another adapter on its old one", ttyUSB0 FT2 may only come after
        // ttyUSB0 FT1 has gone.
        connect(&grabber, &AbstractGrabber::sendDeviceInserted, this, [&](const Record& record) {
            for (const Record& other : qAsConst(live)) {
                if (other->name() == record->name() || other->uid() == record->uid())
                    fault += QStringLiteral("%1 inserted while %2 is live; ").arg(named(record), named(other));
            }
            live.append(record);
            insertions << named(record);
        });
        // A record removed twice, or never inserted, is a fault as well.
        connect(&grabber, &AbstractGrabber::sendDeviceRemoved, this, [&](const Record& record) {
            if (!live.removeOne(record))
                fault += QStringLiteral("%1 removed while not live; ").arg(named(record));
            gone.append(record);
            removals << named(record);
        });
        refresh(grabber);
        QCOMPARE(insertions, before);
        QCOMPARE(fault, QString());
        insertions.clear();

        // Every old port goes before any new one is plugged, so the list is in the order of after
        // and the pass sees only the end state.
        for (const QString& row : qAsConst(before))
            ports->unplug(adapter(row).portName);
        for (const QString& row : qAsConst(after))
            ports->plug(adapter(row));
        refresh(grabber);
        QCOMPARE(fault, QString());
        // Removals are sorted, as each row's removed list is; insertions are compared as they
        // came, which follows the order of after.
        removals.sort();
        QCOMPARE(removals, removed);
        QCOMPARE(insertions, inserted);
        // A device on a new terminal is a new record; its old one, as its
        // holders keep it, still names the old terminal.
        for (const Record& record : qAsConst(gone)) {
            QVERIFY(!live.contains(record));
            QVERIFY(before.contains(named(record)));
        }
        // The live records after the pass are exactly the after rows, in any order.
        QStringList names;
        for (const Record& record : qAsConst(live))
            names << named(record);
        names.sort();
        QStringList expected = after;
        expected.sort();
        QCOMPARE(names, expected);

        // And the pass after is no news.
        refresh(grabber);
        QCOMPARE(insertions, inserted);
        // Comparing sizes is enough here: any further removal would lengthen the already sorted
        // list.
        QCOMPARE(removals.size(), removed.size());
    }

    // A port that goes is removed at the next pass; back, it is a new record.
    void goneAndBack()
    {
        auto ports = QSharedPointer<TestPortList>::create();
        // Both ids tell their kind, so no identification is involved; only base comes and goes,
        // and meter stays listed throughout.
        const SerialPortDescription base = port(QStringLiteral("ttyACM0"), 0x1915, 0xB007, QStringLiteral("B"));
        const SerialPortDescription meter = port(QStringLiteral("ttyACM1"), 0x1AD5, 0x0300, QStringLiteral("M"));
        ports->plug(base);
        ports->plug(meter);
        SerialGrabber grabber(ports);
        QSignalSpy inserted(&grabber, &AbstractGrabber::sendDeviceInserted);
        QSignalSpy removed(&grabber, &AbstractGrabber::sendDeviceRemoved);
        refresh(grabber);
        QCOMPARE(inserted.size(), 2);
        // Insertions follow list order, so the first record is base's.
        const Record first = inserted.first().at(0).value<Record>();
        ports->unplug(base.portName);
        refresh(grabber);
        QCOMPARE(removed.size(), 1);
        QVERIFY(removed.first().at(0).value<Record>() == first);
        ports->plug(base);
        refresh(grabber);
        QCOMPARE(inserted.size(), 3);
        const Record again = inserted.last().at(0).value<Record>();
        // Listed again, base gets a new record object under the same uid, and the untouched meter
        // adds no removal.
        QVERIFY(again != first);
        QCOMPARE(again->uid(), first->uid());
        QCOMPARE(removed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSerialGrabber)
#include "tst_serialgrabber.moc"
