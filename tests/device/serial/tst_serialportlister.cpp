// The production port lister against the kernel's layout of USB serial
// adapters and a virtual console: a child process of this test mounts a
// small sysfs tree over /sys (and the tree's udev records over /run) in a
// mount namespace of its own and answers each look with what the lister and
// QSerialPortInfo list there, and how often the lister's look listed the
// terminal class folder, as QSerialPortInfo's walk does. The tree changes
// between looks as adapters come and go. (udev takes only a real sysfs, so
// there QSerialPortInfo reads the tree's files itself.)
#include "device/serial/SerialPortLister.h"
#include "tests/device/serial/sim/SysfsTree.h"
#include "tests/support/SignalWait.h"

#include <QFile>
#include <QProcess>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sched.h>
#include <string>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using Adapter = SysfsTree::Adapter;

const Adapter Ftdi { QStringLiteral("1-2"), QStringLiteral("ttyUSB0"), 0x0403, 0x6001, QStringLiteral("A6008isP") };
const Adapter Imu { QStringLiteral("1-3"), QStringLiteral("ttyACM0"), 0x1915, 0x520F, QStringLiteral("D5A1C2E3F4B6") };
const Adapter SecondFtdi { QStringLiteral("1-4"), QStringLiteral("ttyUSB1"), 0x0403, 0x6001,
                           QStringLiteral("FT9ZX1Q2") };
// Another adapter in the first one's place, under its terminal name.
const Adapter SwappedFtdi { QStringLiteral("1-5"), QStringLiteral("ttyUSB0"), 0x0403, 0x6001,
                            QStringLiteral("B7710kQZ") };

QString line(const QString& name, bool hasVid, quint16 vid, bool hasPid, quint16 pid, const QString& serial)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(name, hasVid ? QString::number(vid, 16) : QStringLiteral("-"),
             hasPid ? QString::number(pid, 16) : QStringLiteral("-"), serial.isEmpty() ? QStringLiteral("-") : serial);
}

QString line(const Adapter& adapter, bool identified = true)
{
    return identified ? line(adapter.terminal, true, adapter.vendorId, true, adapter.productId, adapter.serialNumber)
                      : line(adapter.terminal, false, 0, false, 0, QString());
}

QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

QStringList listerLines(const SerialPortLister& lister)
{
    QStringList lines;
    for (const SerialPortDescription& port : lister.availablePorts())
        lines << line(port.portName, port.hasVendorId, port.vendorId, port.hasProductId, port.productId,
                      port.serialNumber);
    return lines;
}

// QSerialPortInfo's ports with the USB serial names, in its order.
QStringList qtLines(QStringList* everyName = nullptr)
{
    QStringList lines;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (everyName)
            *everyName << info.portName();
        if (info.portName().startsWith(QLatin1String("ttyUSB")) || info.portName().startsWith(QLatin1String("ttyACM")))
            lines << line(info.portName(), info.hasVendorIdentifier(), info.vendorIdentifier(),
                          info.hasProductIdentifier(), info.productIdentifier(), info.serialNumber());
    }
    return lines;
}

// The probe's requests for a look during which udev records SecondFtdi, or
// replaces the record of SwappedFtdi's terminal.
const char RecordedDuringWalk[] = "look, udev recording during the walk";
const char ReplacedDuringWalk[] = "look, udev replacing a record during the walk";

// The production lister, with udev at work inside its look when asked: the
// adapter's ids and udev's record of its terminal are written once
// QSerialPortInfo has walked the ports, before the lister looks again; an
// older record of the terminal, there before the look, is removed before
// the walk.
class ListerWithUdevAtWork : public SerialPortLister
{
public:
    void recordDuringNextWalk(const Adapter& adapter, bool replacing)
    {
        m_adapter = adapter;
        m_replacing = replacing;
        m_armed = true;
    }

protected:
    QList<SerialPortDescription> walkUsbSerialPorts() const override
    {
        if (!m_armed)
            return SerialPortLister::walkUsbSerialPorts();
        m_armed = false;
        // The tree as this process sees it, mounted over /sys and /run.
        SysfsTree mounted { QString() };
        // Held open until the new record is written, so that this file
        // system cannot give the new record the old one's inode at once, as
        // udev's tmpfs never does.
        QFile old(mounted.udevRecordPath(m_adapter));
        bool recorded = !m_replacing || (old.open(QIODevice::ReadOnly) && mounted.removeUdevRecord(m_adapter));
        const QList<SerialPortDescription> ports = SerialPortLister::walkUsbSerialPorts();
        recorded = recorded && mounted.writeIds(m_adapter) && mounted.addUdevRecord(m_adapter);
        if (!recorded)
            std::cout << "unrecorded" << '\n';
        return ports;
    }

private:
    Adapter m_adapter;
    bool m_replacing = false;
    mutable bool m_armed = false;
};

bool writeProcFile(const char* path, const std::string& text)
{
    FILE* file = std::fopen(path, "w");
    if (!file)
        return false;
    const bool written = std::fputs(text.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
}

// The child: the tree over /sys, then one answer per line read.
int probe(const char* tree)
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    bool entered = unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
    if (entered) {
        writeProcFile("/proc/self/setgroups", "deny");
        entered = writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
                  && writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    } else {
        // No user namespaces here: a mount namespace alone needs root.
        entered = unshare(CLONE_NEWNS) == 0;
    }
    if (!entered) {
        std::cout << "skip no mount namespace of its own: " << std::strerror(errno) << std::endl;
        return 0;
    }
    const std::string sys = std::string(tree) + "/sys";
    const std::string run = std::string(tree) + "/run";
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || mount(sys.c_str(), "/sys", nullptr, MS_BIND | MS_REC, nullptr) != 0
        || mount(run.c_str(), "/run", nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        std::cout << "skip the tree cannot be mounted over /sys and /run: " << std::strerror(errno) << std::endl;
        return 0;
    }
    // Each listing of the class folder shows here; a look that only stats
    // the terminals does not.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, "/sys/class/tty", IN_OPEN) < 0) {
        std::cout << "skip no inotify watch on the tree: " << std::strerror(errno) << std::endl;
        return 0;
    }
    const auto classFolderListings = [watch] {
        int listings = 0;
        alignas(inotify_event) char events[4096];
        ssize_t size;
        while ((size = read(watch, events, sizeof(events))) > 0) {
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if ((event->mask & IN_OPEN) && event->len == 0)
                    ++listings;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return listings;
    };
    std::cout << "ready" << std::endl;
    // One lister for the whole run, as the grabber keeps it.
    ListerWithUdevAtWork lister;
    std::string request;
    while (std::getline(std::cin, request)) {
        if (request == RecordedDuringWalk)
            lister.recordDuringNextWalk(SecondFtdi, false);
        else if (request == ReplacedDuringWalk)
            lister.recordDuringNextWalk(SwappedFtdi, true);
        QStringList everyName;
        const QStringList qt = qtLines(&everyName);
        classFolderListings();
        for (const QString& port : listerLines(lister))
            std::cout << "lister " << port.toStdString() << '\n';
        std::cout << "walks " << classFolderListings() << '\n';
        for (const QString& port : qt)
            std::cout << "qt " << port.toStdString() << '\n';
        std::cout << "names " << everyName.join(QLatin1Char(' ')).toStdString() << '\n';
        std::cout << "done" << std::endl;
    }
    return 0;
}

} // namespace

class TestSerialPortLister : public QObject
{
    Q_OBJECT

    struct Look
    {
        QStringList lister;
        QStringList qt;
        QStringList names;
        // How often the lister listed the terminal class folder.
        int walks = -1;
        // What the lister was asked to have written during its walk was not.
        bool unrecorded = false;
    };

    QTemporaryDir m_folder;
    QScopedPointer<SysfsTree> m_tree;
    QScopedPointer<QProcess> m_probe;
    QByteArray m_output;

    bool startProbe(QString* whyNot)
    {
        m_probe.reset(new QProcess);
        m_output.clear();
        connect(m_probe.data(), &QProcess::readyReadStandardOutput, this,
                [this] { m_output += m_probe->readAllStandardOutput(); });
        m_probe->start(QCoreApplication::applicationFilePath(), { QStringLiteral("--probe"), m_folder.path() });
        SignalWait started([this] { return m_output.contains('\n') || m_probe->state() == QProcess::NotRunning; });
        started.on(m_probe.data(), &QProcess::readyReadStandardOutput).on(m_probe.data(), &QProcess::finished);
        if (!started.wait(30000) || !m_output.startsWith("ready\n")) {
            *whyNot = QString::fromLocal8Bit(m_output.trimmed());
            return false;
        }
        m_output.clear();
        return true;
    }

    bool look(Look* result, const QByteArray& request = "look")
    {
        m_output.clear();
        m_probe->write(request + '\n');
        SignalWait answered([this] { return m_output.endsWith("done\n") || m_probe->state() == QProcess::NotRunning; });
        answered.on(m_probe.data(), &QProcess::readyReadStandardOutput).on(m_probe.data(), &QProcess::finished);
        if (!answered.wait(30000) || !m_output.endsWith("done\n"))
            return false;
        *result = {};
        for (const QByteArray& raw : m_output.split('\n')) {
            const QString text = QString::fromLatin1(raw);
            if (text.startsWith(QLatin1String("lister ")))
                result->lister << text.mid(7);
            else if (text.startsWith(QLatin1String("qt ")))
                result->qt << text.mid(3);
            else if (text.startsWith(QLatin1String("names ")))
                result->names = text.mid(6).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            else if (text.startsWith(QLatin1String("walks ")))
                result->walks = text.mid(6).toInt();
            else if (text == QLatin1String("unrecorded"))
                result->unrecorded = true;
        }
        return true;
    }

private slots:
    void init()
    {
        QVERIFY(m_folder.isValid());
        QDir(m_folder.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder.path()));
        m_tree.reset(new SysfsTree(m_folder.path()));
        QVERIFY(m_tree->create());
        QVERIFY(m_tree->addVirtualConsole(1));
        QVERIFY(m_tree->plug(Ftdi));
        QVERIFY(m_tree->plug(Imu));
        QString whyNot;
        if (!startProbe(&whyNot)) {
            if (whyNot.startsWith(QLatin1String("skip ")))
                QSKIP(qPrintable(whyNot.mid(5)));
            QFAIL(qPrintable(QStringLiteral("the probe did not start: ") + whyNot));
        }
    }

    void cleanup()
    {
        if (m_probe) {
            m_probe->closeWriteChannel();
            m_probe->waitForFinished(10000);
            m_probe.reset();
        }
    }

    // What changes between a first and a second look, and what the second
    // lists. The first look always lists the FTDI adapter and the module.
    void changes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("second");

        QTest::newRow("nothing") << QString() << QStringList { line(Ftdi), line(Imu) };
        QTest::newRow("second adapter plugged")
            << QStringLiteral("plug") << QStringList { line(Ftdi), line(Imu), line(SecondFtdi) };
        QTest::newRow("adapter unplugged") << QStringLiteral("unplug") << QStringList { line(Imu) };
        QTest::newRow("adapter swapped under the same name")
            << QStringLiteral("swap") << QStringList { line(Imu), line(SwappedFtdi) };
        QTest::newRow("adapter whose ids cannot be read yet")
            << QStringLiteral("plug without ids") << QStringList { line(Ftdi), line(Imu), line(SecondFtdi, false) };
        QTest::newRow("every adapter and driver gone") << QStringLiteral("drivers gone") << QStringList();
    }

    void changes()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, second);

        Look first;
        QVERIFY(look(&first));
        QCOMPARE(sorted(first.lister), (QStringList { line(Imu), line(Ftdi) }));
        // In QSerialPortInfo's order, which decides which of two adapters
        // with the same uid is reported.
        QCOMPARE(first.lister, first.qt);
        // The console is a terminal, but not a serial port.
        QVERIFY(!first.names.contains(QStringLiteral("tty1")));

        if (change == QLatin1String("plug")) {
            QVERIFY(m_tree->plug(SecondFtdi));
        } else if (change == QLatin1String("unplug")) {
            QVERIFY(m_tree->unplug(Ftdi));
        } else if (change == QLatin1String("swap")) {
            QVERIFY(m_tree->replace(Ftdi, SwappedFtdi));
        } else if (change == QLatin1String("plug without ids")) {
            QVERIFY(m_tree->plug(SecondFtdi, false));
        } else if (change == QLatin1String("drivers gone")) {
            QVERIFY(m_tree->unplug(Ftdi));
            QVERIFY(m_tree->unplug(Imu));
            QVERIFY(m_tree->removeDriverFolders());
        }
        Look then;
        QVERIFY(look(&then));
        QCOMPARE(sorted(then.lister), sorted(second));
        QCOMPARE(then.lister, then.qt);
    }

    // A terminal listed without its adapter's ids before udev recorded it is
    // asked for again: the ids show at the first look after udev did.
    void idsOnceUdevRecordedThem()
    {
        QVERIFY(m_tree->plug(SecondFtdi, false));
        Look before;
        QVERIFY(look(&before));
        QCOMPARE(sorted(before.lister), sorted({ line(Ftdi), line(Imu), line(SecondFtdi, false) }));
        QVERIFY(m_tree->writeIds(SecondFtdi));
        QVERIFY(m_tree->addUdevRecord(SecondFtdi));
        Look after;
        QVERIFY(look(&after));
        QCOMPARE(sorted(after.lister), sorted({ line(Ftdi), line(Imu), line(SecondFtdi) }));
        QCOMPARE(after.lister, after.qt);
    }

    // udev records a terminal listed without its ids while a look walks the
    // ports, after QSerialPortInfo has read it: the look lists it without
    // ids, the next look reads it again and lists them, and the look after
    // that is a small one again. Whether the terminal is new in that look or
    // was listed without ids before, the walk then being due to another
    // adapter that went; or whether the terminal is made again for another
    // adapter, the record of the one that went still there before the walk
    // and removed by udev only during it.
    void idsRecordedDuringTheWalk_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("new terminal") << QStringLiteral("nothing");
        QTest::newRow("terminal awaited before") << QStringLiteral("awaited");
        QTest::newRow("another adapter's record removed during the walk") << QStringLiteral("replaced");
    }

    void idsRecordedDuringTheWalk()
    {
        QFETCH(QString, before);

        QStringList others { line(Ftdi), line(Imu) };
        Adapter recorded = SecondFtdi;
        QByteArray request = RecordedDuringWalk;
        if (before == QLatin1String("awaited")) {
            QVERIFY(m_tree->plug(SecondFtdi, false));
            Look first;
            QVERIFY(look(&first));
            QCOMPARE(sorted(first.lister), sorted(others + QStringList { line(SecondFtdi, false) }));
            QVERIFY(m_tree->unplug(Ftdi));
            others = QStringList { line(Imu) };
        } else if (before == QLatin1String("replaced")) {
            QVERIFY(m_tree->addUdevRecord(Ftdi));
            Look first;
            QVERIFY(look(&first));
            QCOMPARE(sorted(first.lister), sorted(others));
            QVERIFY(m_tree->replace(Ftdi, SwappedFtdi, false));
            others = QStringList { line(Imu) };
            recorded = SwappedFtdi;
            request = ReplacedDuringWalk;
        } else {
            Look first;
            QVERIFY(look(&first));
            QCOMPARE(sorted(first.lister), sorted(others));
            QVERIFY(m_tree->plug(SecondFtdi, false));
        }

        Look during;
        QVERIFY(look(&during, request));
        QVERIFY(!during.unrecorded);
        QVERIFY(during.walks > 0);
        QCOMPARE(sorted(during.lister), sorted(others + QStringList { line(recorded, false) }));

        const QStringList withIds = sorted(others + QStringList { line(recorded) });
        Look next;
        QVERIFY(look(&next));
        QCOMPARE(sorted(next.lister), withIds);
        QCOMPARE(next.lister, next.qt);
        QVERIFY(next.walks > 0);

        Look then;
        QVERIFY(look(&then));
        QCOMPARE(then.walks, 0);
        QCOMPARE(sorted(then.lister), withIds);
    }

    // A port whose ids do not come (no udev to record them, as in a
    // container) costs the full walk once: afterwards a look only reads the
    // driver folders, until the set of terminals changes. What then changed
    // before a third look, whether that look walks, and what it lists.
    void portWithoutIds_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("walks");
        QTest::addColumn<QStringList>("third");

        QTest::newRow("nothing") << QString() << false
                                 << QStringList { line(Ftdi), line(Imu), line(SecondFtdi, false) };
        QTest::newRow("its ids readable, unrecorded")
            << QStringLiteral("ids") << false << QStringList { line(Ftdi), line(Imu), line(SecondFtdi, false) };
        QTest::newRow("another adapter unplugged")
            << QStringLiteral("unplug") << true << QStringList { line(Imu), line(SecondFtdi, false) };
        QTest::newRow("its ids readable, another adapter unplugged")
            << QStringLiteral("ids unplug") << true << QStringList { line(Imu), line(SecondFtdi) };
        QTest::newRow("itself unplugged")
            << QStringLiteral("unplug itself") << true << QStringList { line(Ftdi), line(Imu) };
    }

    void portWithoutIds()
    {
        QFETCH(QString, change);
        QFETCH(bool, walks);
        QFETCH(QStringList, third);

        QVERIFY(m_tree->plug(SecondFtdi, false));
        const QStringList withoutIds = sorted({ line(Ftdi), line(Imu), line(SecondFtdi, false) });
        Look first;
        QVERIFY(look(&first));
        QCOMPARE(sorted(first.lister), withoutIds);
        QVERIFY(first.walks > 0);
        Look second;
        QVERIFY(look(&second));
        QCOMPARE(sorted(second.lister), withoutIds);
        QCOMPARE(second.walks, 0);

        if (change.contains(QLatin1String("ids")))
            QVERIFY(m_tree->writeIds(SecondFtdi));
        if (change == QLatin1String("unplug itself"))
            QVERIFY(m_tree->unplug(SecondFtdi));
        else if (change.contains(QLatin1String("unplug")))
            QVERIFY(m_tree->unplug(Ftdi));
        Look then;
        QVERIFY(look(&then));
        QCOMPARE(then.walks > 0, walks);
        QCOMPARE(sorted(then.lister), sorted(third));
    }

    // On this machine's own tree (without the probe's mounts), the lister
    // lists what QSerialPortInfo lists for USB serial terminals.
    void sameAsQSerialPortInfoHere()
    {
        cleanup();
        SerialPortLister lister;
        QCOMPARE(listerLines(lister), qtLines());
        // A second look, from what the first kept, lists the same.
        QCOMPARE(listerLines(lister), qtLines());
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--probe") == 0)
        return probe(argv[2]);
    QCoreApplication app(argc, argv);
    TestSerialPortLister test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serialportlister.moc"
