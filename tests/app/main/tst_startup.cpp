/*
 * Starts the program under test as separate processes and checks what each run reports through
 * ProgramRun, each run under a fresh TemporaryAccount and a given working directory. A BOX report
 * carries a message box's icon, title and text in fields 1 to 3, and a WINDOW report marks the
 * main window. The cases check these behaviours: a sibling program, matched by exact process name,
 * makes the program refuse and leave no data folder. A second copy under the same account is
 * refused while the first keeps its lock and path file. A data folder or path file that cannot be
 * written is also handled. initTestCase skips every case when a sibling already runs on the
 * machine.
 */
#include "platform/PlatformServices.h"
#include "tests/app/main/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Compared exactly, including the \r\n between the two sentences. This is the text of the box
// shown when a sibling program runs.
const QString SiblingWarning =
    QStringLiteral("Another Movra Software is already running.\r\nOnly one instance is allowed.");
// Text of the box shown to a copy that may not run beside another. The data-folder case expects
// this same text.
const QString InstanceWarning =
    QStringLiteral("Movra Maintenance Tool is already running.\r\nOnly one instance is allowed.");
// The icon field of a BOX report is compared as the decimal string of the QMessageBox::Icon value.
const QString WarningIcon = QString::number(int(QMessageBox::Warning));

// A file that cannot be opened reads as the marker "<missing>", so a QCOMPARE against an expected
// path prints that marker rather than empty bytes.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Polls for up to 10 s until the name's presence in the process list equals listed. A poll whose
// listing failed (ok false) never counts, so a broken listing times out as false, even when
// waiting for absence.
bool processListed(const QString& name, bool listed)
{
    return QTest::qWaitFor(
        [&] {
            bool ok = false;
            return nsPlatform::runningProcessNames(&ok).contains(name) == listed && ok;
        },
        10000);
}

} // namespace

// Start-up of the real program as separate processes.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void siblingProgram_data();
    void siblingProgram();
    void singleInstance();
    void identityFontAndStyle();
    void dataFolderCannotBeMade();
    void pathFileCannotBeWritten();

private:
    QString m_workDir;
    // The shared working directory for runs that don't check the path file. It is removed when the
    // test object is destroyed.
    QTemporaryDir m_dirs;
};

void TestStartup::initTestCase()
{
    QVERIFY(m_dirs.isValid());
    // Process id 1 means this process is the first in its own PID namespace. Otherwise the program
    // sees every process on the machine, so a sibling could affect it.
    if (!qEnvironmentVariableIsSet("MOVRA_IN_PID_NAMESPACE") || QCoreApplication::applicationPid() != 1)
        qInfo("Not in a PID namespace of its own: other running programs are visible to the program under test.");
    // No sibling program may already run where the program looks.
    bool ok = false;
    // The listing itself must succeed. A sibling already running would make every row that expects
    // no refusal fail, and QSKIP here skips all cases.
    const QStringList names = nsPlatform::runningProcessNames(&ok);
    QVERIFY(ok);
    if (names.contains(QStringLiteral("MovraStudio.exe")) || names.contains(QStringLiteral("MovraTessaly.exe")))
        QSKIP("A sibling program runs on this machine");
}

// Each row runs one copy of /bin/sleep under the given file name. Only the two exact names, with
// their exact case, are expected to make the program refuse. Different case, or a name one
// character longer or shorter, must not.
void TestStartup::siblingProgram_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<bool>("refused");
    QTest::newRow("MovraTessaly.exe") << "MovraTessaly.exe" << true;
    QTest::newRow("MovraStudio.exe") << "MovraStudio.exe" << true;
    QTest::newRow("other case") << "movratessaly.exe" << false;
    QTest::newRow("longer name") << "MovraTessaly.exe2" << false;
    QTest::newRow("shorter name") << "MovraTessaly.ex" << false;
}

void TestStartup::siblingProgram()
{
    QFETCH(QString, executable);
    QFETCH(bool, refused);

    // Each row gets a fresh account, so the data folder check reflects this run alone.
    TemporaryAccount account;
    QVERIFY(account.isValid());
    QTemporaryDir bin;
    const QString copy = bin.filePath(executable);
    // Copying /bin/sleep under the tested name means only the process name differs between rows.
    // Owner read and execute permissions let it start.
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));
    QProcess sibling;
    // 60 s is far longer than a row needs; the process is killed at the end.
    sibling.start(copy, { QStringLiteral("60") });
    QVERIFY(sibling.waitForStarted());
    // Waits until the listing shows the copy, so the program cannot start before its sibling is
    // visible.
    QVERIFY(processListed(executable, true));

    ProgramRun run(account, m_dirs.path());
    QVERIFY(run.started());
    if (refused) {
        // BOX report fields: 1 is the icon, 2 the title (expected empty), 3 the text.
        const QStringList box = run.waitFor(QStringLiteral("BOX"));
        QCOMPARE(box.value(1), WarningIcon);
        QCOMPARE(box.value(2), QString());
        QCOMPARE(box.value(3), SiblingWarning);
        QVERIFY(run.waitForExit());
        QVERIFY(!run.crashed());
        QCOMPARE(run.exitCode(), 0);
        // Refused before the lock: nothing of the program is left behind.
        QVERIFY(!QDir(account.dataFolder()).exists());
        // There must be no WINDOW report at all: the refusal comes before the main window is made.
        for (const QStringList& r : run.reports())
            QVERIFY(r.value(0) != QLatin1String("WINDOW"));
    } else {
        // An empty result means no WINDOW report came. The program's error output is printed as
        // the failure message.
        QVERIFY2(!run.waitFor(QStringLiteral("WINDOW")).isEmpty(), qPrintable(run.errorOutput()));
        // After a normal close request the program must exit with 0, and none of its reports may
        // be a BOX.
        run.askToClose();
        QVERIFY(run.waitForExit());
        QCOMPARE(run.exitCode(), 0);
        for (const QStringList& r : run.reports())
            QVERIFY2(r.value(0) != QLatin1String("BOX"), qPrintable(r.join(QLatin1Char(' '))));
    }
    // Ends the sleeping sibling so the next row starts without it.
    sibling.kill();
    sibling.waitForFinished();
}

void TestStartup::singleInstance()
{
    TemporaryAccount account;
    // Separate working directories let the path file's content show which run wrote it.
    QTemporaryDir firstDir, secondDir;

    ProgramRun first(account, firstDir.path());
    QVERIFY(first.started());
    QVERIFY2(!first.waitFor(QStringLiteral("WINDOW")).isEmpty(), qPrintable(first.errorOutput()));
    // The running first copy has made the lock file and written only the absolute path of its
    // working directory, in local 8-bit encoding.
    QVERIFY(QFile::exists(account.lockFile()));
    QCOMPARE(readFile(account.pathFile()), QDir(firstDir.path()).absolutePath().toLocal8Bit());

    {
        // Scoped so the refused run's ProgramRun is destroyed before the first copy's state is
        // checked again.
        ProgramRun second(account, secondDir.path());
        QVERIFY(second.started());
        const QStringList box = second.waitFor(QStringLiteral("BOX"));
        QCOMPARE(box.value(1), WarningIcon);
        QCOMPARE(box.value(2), QString());
        QCOMPARE(box.value(3), InstanceWarning);
        QVERIFY(second.waitForExit());
        QVERIFY(!second.crashed());
        QCOMPARE(second.exitCode(), 0);
    }
    // The first copy still holds its lock and its path file.
    QVERIFY(QFile::exists(account.lockFile()));
    QCOMPARE(readFile(account.pathFile()), QDir(firstDir.path()).absolutePath().toLocal8Bit());

    first.askToClose();
    QVERIFY(first.waitForExit());
    QVERIFY(!first.crashed());
    QCOMPARE(first.exitCode(), 0);
    // A normal close removes the lock file, which the third start relies on.
    QVERIFY(!QFile::exists(account.lockFile()));

    // A new start succeeds and records its own working directory, exactly.
    ProgramRun third(account, secondDir.path());
    // Reuses secondDir, which the refused run never recorded, so the path file must change from
    // firstDir's path to secondDir's.
    QVERIFY(third.started());
    QVERIFY(!third.waitFor(QStringLiteral("WINDOW")).isEmpty());
    QCOMPARE(readFile(account.pathFile()), QDir(secondDir.path()).absolutePath().toLocal8Bit());
    third.askToClose();
    QVERIFY(third.waitForExit());
    QCOMPARE(third.exitCode(), 0);
    for (const QStringList& r : third.reports())
        QVERIFY(r.value(0) != QLatin1String("BOX"));
}

void TestStartup::identityFontAndStyle()
{
    TemporaryAccount account;
    ProgramRun run(account, m_dirs.path());
    QVERIFY(run.started());
    // WINDOW fields checked: 1 is the title, 3 must read "sheet", 4 to 6 are the font family,
    // point size and weight, and 7 is the menu texts joined by '|' in menu order. Field 2 is not
    // checked.
    const QStringList window = run.waitFor(QStringLiteral("WINDOW"));
    QVERIFY2(!window.isEmpty(), qPrintable(run.errorOutput()));
    QCOMPARE(window.value(1), QStringLiteral("Movra Maintenance Tool"));
    QCOMPARE(window.value(3), QStringLiteral("sheet"));
    QCOMPARE(window.value(4), QStringLiteral("Lato"));
    QCOMPARE(window.value(5), QStringLiteral("8"));
    QCOMPARE(window.value(6), QString::number(int(QFont::Normal)));
    QCOMPARE(window.value(7),
             QStringLiteral("File|Exit|Help|Help Content|About|Language|English (US)|French (Canada)"));
    run.askToClose();
    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitCode(), 0);
}

void TestStartup::dataFolderCannotBeMade()
{
    TemporaryAccount account;
    // A plain file where the data folders would go.
    QVERIFY(QDir(account.root()).rmdir(QStringLiteral("data")));
    QFile blocker(account.root() + QStringLiteral("/data"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ProgramRun run(account, m_dirs.path());
    QVERIFY(run.started());
    const QStringList box = run.waitFor(QStringLiteral("BOX"));
    // A data folder that cannot be made ends in the same box as a second instance. The run must
    // still exit 0 without crashing.
    QCOMPARE(box.value(3), InstanceWarning);
    QVERIFY(run.waitForExit());
    QVERIFY(!run.crashed());
    QCOMPARE(run.exitCode(), 0);
}

void TestStartup::pathFileCannotBeWritten()
{
    TemporaryAccount account;
    // A directory where the path file goes makes writing that file fail. The program must still
    // open its window and show no box.
    QVERIFY(QDir().mkpath(account.pathFile() + QStringLiteral("/occupied")));

    ProgramRun run(account, m_dirs.path());
    QVERIFY(run.started());
    QVERIFY2(!run.waitFor(QStringLiteral("WINDOW")).isEmpty(), qPrintable(run.errorOutput()));
    run.askToClose();
    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitCode(), 0);
    for (const QStringList& r : run.reports())
        QVERIFY(r.value(0) != QLatin1String("BOX"));
}

int main(int argc, char** argv)
{
    // Called before QCoreApplication is built, with the unparsed arguments.
    reexecInOwnPidNamespace(argc, argv);
    QCoreApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
