// A program started on its own, as the updater starts an installer: real
// child processes (small scripts) that wait for a file the test writes.
#include "platform/DetachedProcess.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Set in a run of this program that only starts the script it names and ends.
const char* const StarterVariable = "MOVRA_DETACHED_STARTER";

bool writeScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body) < 0)
        return false;
    file.close();
    return QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

QString contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

} // namespace

class TestDetachedProcess : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_folder.isValid());
        m_log = m_folder.filePath(QStringLiteral("log"));
        m_release = m_folder.filePath(QStringLiteral("release"));
        m_script = m_folder.filePath(QStringLiteral("Setup.exe"));
        QFile::remove(m_log);
        QFile::remove(m_release);
        // Its id, its session and its open files tell what of the starter it holds.
        QVERIFY(writeScript(m_script, "echo \"started $$ $(cut -d' ' -f6 /proc/$$/stat)\" >> '" + m_log.toLocal8Bit()
                                          + "'\nls -l /proc/$$/fd/ >> '" + m_log.toLocal8Bit() + "'\necho listed >> '"
                                          + m_log.toLocal8Bit() + "'\nwhile [ ! -e '" + m_release.toLocal8Bit()
                                          + "' ]; do sleep 0.05; done\necho finished >> '" + m_log.toLocal8Bit()
                                          + "'\nexit 4\n"));
    }

    // Watched while it runs: its end is told once and reaped; it is in a
    // session of its own and holds none of the starter's streams.
    void endIsTold()
    {
        DetachedProcess process;
        QSignalSpy finished(&process, &DetachedProcess::sendFinished);
        QVERIFY(process.start(m_script));
        QVERIFY(process.isRunning());
        // The listing of its open files is whole once "listed" follows it.
        QTRY_VERIFY_WITH_TIMEOUT(contentOf(m_log).contains(QLatin1String("listed")), 10000);
        const QString log = contentOf(m_log);
        const QStringList started = log.section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(' '));
        QCOMPARE(started.size(), 3);
        QVERIFY2(started.at(2) != QString::number(getsid(0)), qPrintable(log));
        QVERIFY2(log.count(QLatin1String("/dev/null")) == 3 && !log.contains(QLatin1String("pipe:"))
                     && !log.contains(QLatin1String("socket:")),
                 qPrintable(log));
        QVERIFY(finished.isEmpty());

        QVERIFY(QFile(m_release).open(QIODevice::WriteOnly));
        QVERIFY(finished.wait(10000));
        QVERIFY(!process.isRunning());
        QVERIFY(contentOf(m_log).endsWith(QLatin1String("finished\n")));
        // Reaped before it was told: no zombie of it is left.
        QVERIFY(!QFile::exists(QStringLiteral("/proc/") + started.at(1)));
        QTest::qWait(100);
        QCOMPARE(finished.size(), 1);
    }

    // The program that started it ends at once, and it runs on to its end.
    void outlivesItsStarter()
    {
        QProcess starter;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(StarterVariable), m_script);
        starter.setProcessEnvironment(environment);
        starter.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(starter.waitForFinished(30000));
        QCOMPARE(starter.exitStatus(), QProcess::NormalExit);
        QCOMPARE(starter.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(contentOf(m_log).contains(QLatin1String("started")), 10000);
        QVERIFY(!contentOf(m_log).contains(QLatin1String("finished")));

        QVERIFY(QFile(m_release).open(QIODevice::WriteOnly));
        QTRY_VERIFY_WITH_TIMEOUT(contentOf(m_log).endsWith(QLatin1String("finished\n")), 10000);
    }

    void notStarted_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("not a program") << QByteArray("\x01\x02 no interpreter line");
    }

    void notStarted()
    {
        QFETCH(QByteArray, content);
        const QString path = m_folder.filePath(QStringLiteral("Broken.exe"));
        QFile::remove(path);
        if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner));
        }
        DetachedProcess process;
        QSignalSpy finished(&process, &DetachedProcess::sendFinished);
        QVERIFY(!process.start(path));
        QVERIFY(!process.isRunning());
        QVERIFY(!process.errorString().isEmpty());
        QTest::qWait(100);
        QVERIFY(finished.isEmpty());
    }

private:
    QTemporaryDir m_folder;
    QString m_log;
    QString m_release;
    QString m_script;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString starts = qEnvironmentVariable(StarterVariable);
    if (!starts.isEmpty()) {
        // Started and left: this program ends with it still running.
        auto* process = new DetachedProcess(&app);
        return process->start(starts) ? 0 : 1;
    }
    TestDetachedProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_detachedprocess.moc"
