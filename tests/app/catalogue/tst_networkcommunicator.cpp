/*
 * Tests the catalogue network client end to end: a helper object stands in for the updater widget,
 * sends requests through signals and records every answer as a prefixed string, while the client
 * runs in a thread of its own, wired as the application wires it. initTestCase makes two
 * self-signed certificates with openssl, trusts only one of them, and starts two local HTTPS
 * servers under python3, reading the port each one prints. init resets the fake home, the install
 * root, the scripts folder and the stored time-out before each test. Each test emits requests,
 * waits for the events it expects, lets late events settle, and then checks the events, the
 * fallback causes and the files on disk. HOME, the install root, the current folder and the
 * settings path all point into one temporary folder.
 */
#include "app/catalogue/NetworkCommunicator.h"
#include "app/catalogue/TransferTimeout.h"
#include "tests/support/SignalWait.h"

#include <QtTest>

#include <QJsonObject>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

// Stands in for the updater widget: asks through signals, records answers.
class Widget : public QObject
{
    Q_OBJECT

public:
    // Each answer in arrival order: a prefix naming the slot ("reply:", "infos:", "message:",
    // "progress:", "done:", "failed:", "copies:") followed by its details, or the bare word
    // "local". Tests clear it between phases so they compare only what comes after.
    QStringList events;
    // Why the local catalogues stood in, each time they did.
    QList<NetworkCommunicator::FallbackCause> causes;
    // The file names each report of missing or unreadable local copies named.
    QList<QStringList> copiesNamed;

    // Returns the recorded events that begin with prefix, in arrival order. A prefix that is a
    // whole event, such as "local", matches that event too, so matching("local") counts the
    // fallback notices.
    QStringList matching(const QString& prefix) const
    {
        QStringList found;
        for (const QString& event : events) {
            if (event.startsWith(prefix))
                found.append(event);
        }
        return found;
    }

    // Runs the event loop until done() holds, asked after each event.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        return SignalWait(done).on(this, &Widget::recorded).wait(timeoutMs);
    }

signals:
    // Connected to the client's request slot. isJson true asks for a catalogue, whose JSON comes
    // back as a "reply:" event; false asks for a file to be downloaded and saved, which ends in
    // "done:" or "failed:".
    void sendRequestToNetwork(QUrl url, bool isJson);
    // Connected to the client's force-exit slot. The tests expect it to abort every running
    // transfer, and to do nothing when none is running.
    void sendForceExitToNetwork();
    // Emitted after every recorded event, so that waitUntil can check its condition again.
    void recorded();

public slots:
    void onNetworkReplyReceived(QJsonDocument document)
    {
        // Compact output keeps the text on one line so it can be compared with one-line expected
        // strings. QJsonObject keeps its keys sorted, so a file served with "Firmwares" before
        // "17" is recorded with "17" first.
        record(QStringLiteral("reply:") + QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
    }
    // A network error.
    void onNetworkReplyInfosReceived(QString errorString) { record(QStringLiteral("infos:") + errorString); }
    // A transfer that ended for another reason.
    void onNetworkReplyMessageReceived(QString message) { record(QStringLiteral("message:") + message); }
    void onNetworkReplyDownloadProgressReceived(QString fileName, qlonglong received, qlonglong total)
    {
        // For example a download of fw.hex that has 10 of 20 bytes is recorded as
        // "progress:fw.hex:10/20". The name comes first so tests can tell apart two downloads that
        // run at the same time.
        record(QStringLiteral("progress:%1:%2/%3").arg(fileName).arg(received).arg(total));
    }
    void onNetworkReplyDownloadDoneReceived(QString fileName) { record(QStringLiteral("done:") + fileName); }
    void onNetworkReplyDownloadFailedReceived(QString fileName, QString errorString)
    {
        // The two-argument arg fills %1 and %2 in one pass, so a "%" inside the file name is not
        // read again as a place-holder.
        record(QStringLiteral("failed:%1:%2").arg(fileName, errorString));
    }
    void onLocalCataloguesLoadedReceived(NetworkCommunicator::FallbackCause cause)
    {
        // The cause is kept apart from the event text so tests can compare the enum values
        // directly, one entry per fallback.
        causes.append(cause);
        record(QStringLiteral("local"));
    }
    void onLocalCatalogueInfosReceived(QString message, QStringList fileNames)
    {
        // The names are kept as a list so tests compare them exactly, without having to parse the
        // message.
        copiesNamed.append(fileNames);
        record(QStringLiteral("copies:") + message);
    }

private:
    void record(const QString& event)
    {
        // The event is appended before the signal goes out, so a condition checked on recorded()
        // already sees it.
        events.append(event);
        emit recorded();
    }
};

// The client in a thread of its own, wired as the widget wires it.
class ClientInThread
{
public:
    // Builds the client without a parent, because moveToThread refuses an object that has one and
    // the thread's finished signal deletes it. Every connection is made before the move. Since
    // client and widget then live in different threads, each default connection is queued to the
    // receiver's thread, as in the application.
    explicit ClientInThread(Widget* widget)
    {
        auto* client = new NetworkCommunicator;
        QObject::connect(client, &NetworkCommunicator::sendNetworkReply, widget, &Widget::onNetworkReplyReceived);
        QObject::connect(client, &NetworkCommunicator::sendNetworkReplyInfos, widget,
                         &Widget::onNetworkReplyInfosReceived);
        QObject::connect(client, &NetworkCommunicator::sendNetworkReplyMessage, widget,
                         &Widget::onNetworkReplyMessageReceived);
        QObject::connect(client, &NetworkCommunicator::sendNetworkReplyDownloadProgress, widget,
                         &Widget::onNetworkReplyDownloadProgressReceived);
        QObject::connect(client, &NetworkCommunicator::sendNetworkReplyDownloadDone, widget,
                         &Widget::onNetworkReplyDownloadDoneReceived);
        QObject::connect(client, &NetworkCommunicator::sendNetworkReplyDownloadFailed, widget,
                         &Widget::onNetworkReplyDownloadFailedReceived);
        QObject::connect(client, &NetworkCommunicator::sendLocalCataloguesLoaded, widget,
                         &Widget::onLocalCataloguesLoadedReceived);
        QObject::connect(client, &NetworkCommunicator::sendLocalCatalogueInfos, widget,
                         &Widget::onLocalCatalogueInfosReceived);
        // The widget's requests and force-exits run in the client's thread, in the order they were
        // emitted.
        QObject::connect(widget, &Widget::sendRequestToNetwork, client,
                         &NetworkCommunicator::onAskRequestToNetworkReceived);
        QObject::connect(widget, &Widget::sendForceExitToNetwork, client, &NetworkCommunicator::onForceExitReceived);
        // The client is deleted as its thread finishes, so its destructor runs while a transfer
        // may still be open; destroyedWhileDownloading relies on this.
        QObject::connect(&m_thread, &QThread::finished, client, &QObject::deleteLater);
        // This lambda has no context object, so it runs in whichever thread destroys the client.
        // That is why the flag it sets is atomic, and why it is read from the test's thread only
        // after wait.
        QObject::connect(client, &QObject::destroyed, [this] { m_destroyed = true; });
        // Must come after the connections and before start(). From then on the client is reached
        // only through signals.
        client->moveToThread(&m_thread);
        m_thread.start();
    }
    ~ClientInThread() { stop(); }

    // Quits the thread's event loop and waits for it to end, which lets the client be deleted, and
    // returns whether it really was. The destructor calls stop again after an explicit stop. On a
    // thread that has already finished, wait returns at once.
    bool stop()
    {
        m_thread.quit();
        m_thread.wait();
        return m_destroyed.load();
    }

private:
    QThread m_thread;
    std::atomic<bool> m_destroyed { false };
};

// Returns the marker "<missing>" instead of an empty array when the file cannot be opened. A
// comparison with the expected content then fails visibly instead of matching an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

// Makes the parent folders first, since tests write into www subfolders and into the scripts
// folder that init removes. Returns true only when the file opened and every byte was written; an
// existing file is truncated.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Runs openssl to make a self-signed certificate, name.pem, and a key without a passphrase,
// name.key, in folder. Both the subject and the alternative name carry the loopback address that
// url() uses, so host-name checking passes once the certificate is trusted. Returns true only if
// openssl exits normally with code 0 within 20 seconds.
bool makeCertificate(const QString& folder, const QString& name)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                    QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                    QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                    QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                    folder + QLatin1Char('/') + name + QStringLiteral(".key"), QStringLiteral("-out"),
                    folder + QLatin1Char('/') + name + QStringLiteral(".pem") });
    return openssl.waitForFinished(20000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

// A clear-text server that only counts who connects to it.
class ClearTextListener : public QTcpServer
{
public:
    // Counted from newConnection. Tests expect it to stay zero, which shows that the client never
    // opened a connection to a clear-text address.
    int connections = 0;

    // Hides the base listen: it wires the counter first, then listens on loopback with port 0 so
    // the system picks a free port, which serverPort() reports.
    bool listen()
    {
        connect(this, &QTcpServer::newConnection, this, [this] { ++connections; });
        return QTcpServer::listen(QHostAddress::LocalHost, 0);
    }
};

} // namespace

// Fixture state shared by every test: one temporary work folder holding the certificates, the
// served www folder, the fake home, the install root and the run folder, plus the two server
// processes and their ports, all set up once in initTestCase.
class TestNetworkCommunicator : public QObject
{
    Q_OBJECT

private:
    // Removes itself and everything under it when the test object is destroyed, the served files
    // and certificates included.
    QTemporaryDir m_work;
    QString m_www;
    QString m_home;
    QString m_installRoot;
    // Made the current folder in initTestCase. The expected messages show that the client looks
    // for local catalogue copies in its scripts subfolder.
    QString m_run;
    QProcess m_server;
    // Serves with the certificate that is never added to the trusted set; used by
    // untrustedCertificateIsRefused.
    QProcess m_untrustedServer;
    // Zero means the server never reported a port; initTestCase fails on it.
    quint16 m_port = 0;
    quint16 m_untrustedPort = 0;

    // Firmware files and installers are expected here, under the fake HOME, as routingByName
    // checks.
    QString downloads() const { return m_home + QStringLiteral("/downloads/"); }
    // Two plugin folders under the install root, here called old and new. routingByName checks
    // which of them a plugin reaches, depending on which folders exist.
    QString oldPluginFolder() const { return m_installRoot + QStringLiteral("/MovraStudio/plugins/"); }
    QString newPluginFolder() const { return m_installRoot + QStringLiteral("/Movra Tessaly/plugins/"); }
    QUrl url(const QString& pathAndQuery, quint16 port = 0) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/%2").arg(port ? port : m_port).arg(pathAndQuery));
    }

    // Starts the HTTPS server under python3 with the given certificate and key, serving the www
    // folder, and returns the port it prints on its first output line. Returns 0 if it does not
    // start or print in time. Error output is forwarded to the test log, while standard output
    // stays readable for the port.
    quint16 startServer(QProcess& server, const QString& certificate)
    {
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("python3"),
                     { QStringLiteral(MOVRA_HTTPS_SERVER), QStringLiteral("--cert"),
                       m_work.filePath(certificate + QStringLiteral(".pem")), QStringLiteral("--key"),
                       m_work.filePath(certificate + QStringLiteral(".key")), QStringLiteral("--root"), m_www });
        // Python's start can take long on a loaded machine.
        if (!server.waitForStarted(30000))
            return 0;
        // Loops because one ready read may bring only part of a line; it waits until a whole line
        // is there.
        while (!server.canReadLine()) {
            if (!server.waitForReadyRead(30000))
                return 0;
        }
        // toUInt gives 0 for text that is not a number, which initTestCase takes as failure.
        return quint16(server.readLine().trimmed().toUInt());
    }

    // An address of a table with its place-holders filled.
    QString resolved(QString address, const ClearTextListener& clearText) const
    {
        return address.replace(QLatin1String("CLEAR"), QStringLiteral("127.0.0.1:%1").arg(clearText.serverPort()))
            .replace(QLatin1String("SECURE"), QStringLiteral("127.0.0.1:%1").arg(m_port))
            .replace(QLatin1String("WORK"), m_work.path());
    }

    // Waits a little to make sure nothing else arrives.
    static void settle() { QTest::qWait(300); }

private slots:
    // Order matters here. The certificates come first. The environment variables, the current
    // folder and the settings path are set before any client is built. The trusted certificate
    // joins the default TLS configuration before any request, so the client's connections accept
    // the trusted server.
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        QVERIFY(makeCertificate(m_work.path(), QStringLiteral("trusted")));
        QVERIFY(makeCertificate(m_work.path(), QStringLiteral("untrusted")));
        m_www = m_work.filePath(QStringLiteral("www"));
        m_home = m_work.filePath(QStringLiteral("home"));
        m_installRoot = m_work.filePath(QStringLiteral("install"));
        m_run = m_work.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(m_www));
        QVERIFY(QDir().mkpath(m_run));
        // The client's downloads folder follows HOME, as downloads() expects.
        qputenv("HOME", m_home.toLocal8Bit());
        qputenv("MOVRA_INSTALL_ROOT", m_installRoot.toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_run));
        // Settings stored by the time-out tests land in the work folder, not the user's own
        // settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_work.filePath(QStringLiteral("settings")));

        // Copies the process-wide default configuration, adds the one trusted certificate to its
        // authorities and sets it back. The untrusted certificate is never added, so its server
        // fails verification. QCOMPARE makes sure the file held exactly one certificate.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        const QList<QSslCertificate> trusted =
            QSslCertificate::fromPath(m_work.filePath(QStringLiteral("trusted.pem")));
        QCOMPARE(trusted.size(), 1);
        configuration.addCaCertificates(trusted);
        QSslConfiguration::setDefaultConfiguration(configuration);

        m_port = startServer(m_server, QStringLiteral("trusted"));
        QVERIFY(m_port != 0);
        m_untrustedPort = startServer(m_untrustedServer, QStringLiteral("untrusted"));
        QVERIFY(m_untrustedPort != 0);
    }

    // Kills both servers and waits up to 5 s for each, so each process is reaped before the run
    // ends.
    void cleanupTestCase()
    {
        for (QProcess* server : { &m_server, &m_untrustedServer }) {
            server->kill();
            server->waitForFinished(5000);
        }
    }

    // The run folder itself stays, since it is the current folder; only its scripts subfolder
    // goes. The www folder is not cleared, so files served by earlier tests remain available.
    void init()
    {
        // Every test starts with a fresh home, install root and working folder.
        for (const QString& folder : { m_home, m_installRoot, m_run + QStringLiteral("/scripts") })
            QDir(folder).removeRecursively();
        // Home is made again but its downloads folder is not, so routingByName can check that the
        // client creates it.
        QVERIFY(QDir().mkpath(m_home));
        // Removes any time-out stored by an earlier test, so each test starts from the default.
        QSettings().remove(nsUpdater::TransferTimeoutKey);
    }

    // One catalogue request gives exactly one reply event; settle then shows that no second event
    // follows.
    void catalogueFetchedAndParsed()
    {
        QVERIFY(writeFile(m_www + QStringLiteral("/firmwares.json"),
                          R"({"Firmwares": 1, "17": {"Version": ["1.2", "3.4"], "URLS": ["a", "b"]}})"));
        Widget widget;
        ClientInThread client(&widget);
        emit widget.sendRequestToNetwork(url(QStringLiteral("firmwares.json")), true);
        QTRY_COMPARE(widget.events.size(), 1);
        settle();
        QCOMPARE(widget.events, QStringList { QStringLiteral(
                                    R"(reply:{"17":{"URLS":["a","b"],"Version":["1.2","3.4"]},"Firmwares":1})") });
    }

    // Two of the three local copies exist. The test runs through a failed file download, which
    // must not fall back; a 404 catalogue, which falls back once; and a 500 catalogue, which must
    // not fall back again.
    void firstFailedCatalogueLoadsLocalCataloguesOnce()
    {
        QVERIFY(writeFile(m_run + QStringLiteral("/scripts/firmwares_admin.json"), R"({"Firmwares": 0})"));
        QVERIFY(writeFile(m_run + QStringLiteral("/scripts/softwares.json"), R"({"Softwares": 0})"));
        // plugins.json is missing: it is named, with the folder it was looked for in.
        Widget widget;
        ClientInThread client(&widget);

        // A failed file download neither loads the local catalogues nor uses up their one chance.
        emit widget.sendRequestToNetwork(url(QStringLiteral("nothing.hex")), false);
        // A failed download reports its failure under the requested name, here nothing.hex.
        QTRY_COMPARE(widget.matching(QStringLiteral("failed:")).size(), 1);
        settle();
        QCOMPARE(widget.matching(QStringLiteral("reply:")).size(), 0);
        QCOMPARE(widget.matching(QStringLiteral("done:")).size(), 0);

        widget.events.clear();
        // The 404 answer for a catalogue is the run's first real failure, so the fallback is used
        // here.
        emit widget.sendRequestToNetwork(url(QStringLiteral("missing.json")), true);
        // Once all three have been asked for, the widget hears that local copies stand in.
        QVERIFY(widget.waitUntil([&] { return widget.events.contains(QStringLiteral("local")); }));
        settle();
        // Five events: the 404 message, two replies from the copies that exist, one "copies:"
        // report for the missing plugins.json, and "local" last.
        QCOMPARE(widget.events.size(), 5);
        QCOMPARE(widget.events.last(), QStringLiteral("local"));
        QCOMPARE(widget.events.first(),
                 QStringLiteral("message:The update server answered 404 Not Found for missing.json"));
        // Sorted, because the test does not check the order in which the local copies arrive.
        QStringList replies = widget.matching(QStringLiteral("reply:"));
        replies.sort();
        QCOMPARE(replies, QStringList({ QStringLiteral(R"(reply:{"Firmwares":0})"),
                                        QStringLiteral(R"(reply:{"Softwares":0})") }));
        QCOMPARE(widget.matching(QStringLiteral("infos:")).size(), 0);
        QCOMPARE(widget.matching(QStringLiteral("copies:")),
                 QStringList { QStringLiteral("copies:The local copies of the catalogues were not found (looked for "
                                              "plugins.json in %1/scripts): the versions they give cannot be shown.")
                                   .arg(m_run) });
        QCOMPARE(widget.copiesNamed, QList<QStringList> { { QStringLiteral("plugins.json") } });
        // The server answered, with a status that is no catalogue.
        QCOMPARE(widget.causes,
                 QList<NetworkCommunicator::FallbackCause> { NetworkCommunicator::FallbackCause::NotACatalogue });

        widget.events.clear();
        // The second failure brings only its message: no replies and no "local", because the run's
        // one fallback is spent.
        emit widget.sendRequestToNetwork(url(QStringLiteral("softwares.json?status=500")), true);
        QTRY_COMPARE(widget.events.size(), 1);
        settle();
        QCOMPARE(widget.events,
                 QStringList { QStringLiteral("message:The update server answered 500 Internal Server Error for "
                                              "softwares.json") });
    }

    // Started from another folder than its own, the program finds no local
    // copy: it says so, and where it looked; nothing stands in, no notice.
    void noLocalCopyNoNotice()
    {
        // After init no scripts folder exists, so all three names are reported missing and no
        // "local" follows; the message and the copies report are the only two events.
        Widget widget;
        ClientInThread client(&widget);
        emit widget.sendRequestToNetwork(url(QStringLiteral("missing.json")), true);
        QVERIFY(widget.waitUntil([&] { return !widget.matching(QStringLiteral("copies:")).isEmpty(); }));
        settle();
        QCOMPARE(widget.events.size(), 2);
        QVERIFY2(widget.events.first().startsWith(QStringLiteral("message:")), qPrintable(widget.events.first()));
        QCOMPARE(widget.events.last(),
                 QStringLiteral("copies:The local copies of the catalogues were not found (looked for "
                                "firmwares_admin.json, softwares.json, plugins.json in %1/scripts): the versions "
                                "they give cannot be shown.")
                     .arg(m_run));
        // The names are expected in the order localCatalogueNames() gives, the same order the
        // message lists them in.
        QCOMPARE(widget.copiesNamed, QList<QStringList> { NetworkCommunicator::localCatalogueNames() });
    }

    // A proxy's or a portal's page, or a cut-off file, where a catalogue was
    // expected: said as such, and the local copies stand in as for an
    // unreachable server.
    void bodyThatIsNotACatalogue_data()
    {
        // Each body is served as page.json, with status 200, where a catalogue is expected.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("web page") << QByteArray("<html><body>Sign in to the network</body></html>");
        // Not a raw string: moc reads a raw string as an ordinary one, and
        // the odd number of quotes in this one hid the test function from it.
        QTest::newRow("cut off") << QByteArray("{\"Firmwares\": 1, \"17\": {\"Version\": [\"1.");
        // An empty body is also no catalogue.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not an object") << QByteArray(R"(["Firmwares"])");
    }

    // All three local copies exist and can be read, so the fallback replies three times and no
    // "copies:" report is made. The message names the full address asked for, not only the file
    // name.
    void bodyThatIsNotACatalogue()
    {
        QFETCH(QByteArray, body);
        QVERIFY(writeFile(m_www + QStringLiteral("/page.json"), body));
        QVERIFY(writeFile(m_run + QStringLiteral("/scripts/firmwares_admin.json"), R"({"Firmwares": 0})"));
        QVERIFY(writeFile(m_run + QStringLiteral("/scripts/softwares.json"), R"({"Softwares": 0})"));
        QVERIFY(writeFile(m_run + QStringLiteral("/scripts/plugins.json"), R"({"Plugins": 0})"));
        Widget widget;
        ClientInThread client(&widget);
        emit widget.sendRequestToNetwork(url(QStringLiteral("page.json")), true);
        QVERIFY(widget.waitUntil([&] { return widget.events.contains(QStringLiteral("local")); }));
        settle();
        // No network error: the server answered.
        QCOMPARE(widget.matching(QStringLiteral("infos:")), QStringList());
        QCOMPARE(widget.matching(QStringLiteral("message:")),
                 QStringList { QStringLiteral("message:The update server's answer could not be read: %1 did not "
                                              "return a catalogue")
                                   .arg(url(QStringLiteral("page.json")).toDisplayString()) });
        QCOMPARE(widget.causes,
                 QList<NetworkCommunicator::FallbackCause> { NetworkCommunicator::FallbackCause::NotACatalogue });
        QStringList replies = widget.matching(QStringLiteral("reply:"));
        replies.sort();
        QCOMPARE(replies,
                 QStringList({ QStringLiteral(R"(reply:{"Firmwares":0})"), QStringLiteral(R"(reply:{"Plugins":0})"),
                               QStringLiteral(R"(reply:{"Softwares":0})") }));
        QCOMPARE(widget.matching(QStringLiteral("copies:")), QStringList());

        // The run's one fallback is used up: the next such answer is only reported.
        widget.events.clear();
        emit widget.sendRequestToNetwork(url(QStringLiteral("page.json")), true);
        QTRY_COMPARE(widget.events.size(), 1);
        settle();
        QCOMPARE(widget.events.size(), 1);
        QVERIFY(widget.events.first().startsWith(QStringLiteral("message:The update server's answer")));
    }

    // The local copies stand in, and the client says why: no answer at all,
    // or an answer that is no catalogue. Only a failed reply is a network
    // error; an error status is the server's answer.
    void fallbackNamesItsCause_data()
    {
        // networkError tells whether the failure is reported as "infos:", a network error, or as
        // "message:", an answer from the server. "closed-port" is a marker that the test replaces
        // with the address of a port that has just been freed.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("networkError");
        QTest::addColumn<NetworkCommunicator::FallbackCause>("cause");
        QTest::newRow("connection refused")
            << "closed-port" << true << NetworkCommunicator::FallbackCause::ServerUnreachable;
        QTest::newRow("HTTP 500") << "softwares.json?status=500" << false
                                  << NetworkCommunicator::FallbackCause::NotACatalogue;
        QTest::newRow("web page") << "page.json" << false << NetworkCommunicator::FallbackCause::NotACatalogue;
        // The server answers with a redirect to a clear-text address. Refusing to follow it counts
        // as an answer that is not a catalogue, not as a network error.
        QTest::newRow("redirect to http") << "softwares.json?redirect=http%3A%2F%2F127.0.0.1%3A9%2Fs.json" << false
                                          << NetworkCommunicator::FallbackCause::NotACatalogue;
    }

    void fallbackNamesItsCause()
    {
        QFETCH(QString, address);
        QFETCH(bool, networkError);
        QFETCH(NetworkCommunicator::FallbackCause, cause);
        QVERIFY(writeFile(m_www + QStringLiteral("/page.json"), "<html><body>Sign in</body></html>"));
        QVERIFY(writeFile(m_run + QStringLiteral("/scripts/softwares.json"), R"({"Softwares": 0})"));
        QUrl target = url(address);
        // Declared outside the if, but closed right after its port is read, so nothing listens
        // there when the request is made.
        QTcpServer probe;
        if (address == QLatin1String("closed-port")) {
            // A port that was free a moment ago: nothing listens there.
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            target = url(QStringLiteral("softwares.json"), probe.serverPort());
            // Closing frees the port, so the connection to it is refused.
            probe.close();
        }
        Widget widget;
        ClientInThread client(&widget);
        emit widget.sendRequestToNetwork(target, true);
        // Allows 15 s, longer than waitUntil's default of 10 s.
        QVERIFY(widget.waitUntil([&] { return widget.events.contains(QStringLiteral("local")); }, 15000));
        settle();
        // Exactly one fallback, with the cause expected for the row.
        QCOMPARE(widget.causes, QList<NetworkCommunicator::FallbackCause> { cause });
        QCOMPARE(widget.matching(QStringLiteral("infos:")).size(), networkError ? 1 : 0);
        QCOMPARE(widget.matching(QStringLiteral("message:")).size(), networkError ? 0 : 1);
    }

    // A local copy that is there but cannot be used is named, not taken for
    // a network error.
    void unreadableLocalCopyIsNamed()
    {
        // "<html>" is not JSON, so that copy is reported by its full path as not a catalogue,
        // while the other two still reply.
        QVERIFY(writeFile(m_run + QStringLiteral("/scripts/firmwares_admin.json"), "<html>"));
        QVERIFY(writeFile(m_run + QStringLiteral("/scripts/softwares.json"), R"({"Softwares": 0})"));
        QVERIFY(writeFile(m_run + QStringLiteral("/scripts/plugins.json"), R"({"Plugins": 0})"));
        Widget widget;
        ClientInThread client(&widget);
        emit widget.sendRequestToNetwork(url(QStringLiteral("missing.json")), true);
        QVERIFY(widget.waitUntil([&] { return widget.events.contains(QStringLiteral("local")); }));
        settle();
        QCOMPARE(widget.matching(QStringLiteral("message:")).size(), 1);
        QCOMPARE(widget.matching(QStringLiteral("copies:")),
                 QStringList { QStringLiteral("copies:The local copy %1/scripts/firmwares_admin.json of a catalogue "
                                              "could not be read: it is not a catalogue")
                                   .arg(m_run) });
        QCOMPARE(widget.copiesNamed, QList<QStringList> { { QStringLiteral("firmwares_admin.json") } });
        // Two replies, from the two readable copies.
        QCOMPARE(widget.matching(QStringLiteral("reply:")).size(), 2);
    }

    // A certificate that fails verification is a network error ("infos:") and saves nothing. The
    // same file then arrives from the trusted server through the same client, so one refused
    // handshake does not stop later transfers.
    void untrustedCertificateIsRefused()
    {
        QVERIFY(writeFile(m_www + QStringLiteral("/firmware.hex"), "image"));
        Widget widget;
        ClientInThread client(&widget);
        emit widget.sendRequestToNetwork(url(QStringLiteral("firmware.hex"), m_untrustedPort), false);
        QTRY_COMPARE(widget.matching(QStringLiteral("infos:")).size(), 1);
        settle();
        QCOMPARE(widget.matching(QStringLiteral("done:")).size(), 0);
        QVERIFY(!QFile::exists(downloads() + QStringLiteral("firmware.hex")));

        // The same file from the trusted server arrives.
        emit widget.sendRequestToNetwork(url(QStringLiteral("firmware.hex")), false);
        QTRY_COMPARE(widget.matching(QStringLiteral("done:")), QStringList { QStringLiteral("done:firmware.hex") });
        QCOMPARE(readFile(downloads() + QStringLiteral("firmware.hex")), QByteArray("image"));
    }

    // The query on first.hex lets Tool.dll finish first, as the expected order of "done:" events
    // shows, so completion order differs from request order. Each download must still report and
    // save under its own name, in its own destination.
    void twoDownloadsInFlightKeepTheirNames()
    {
        QVERIFY(writeFile(m_www + QStringLiteral("/first.hex"), "first image"));
        QVERIFY(writeFile(m_www + QStringLiteral("/Tool.dll"), "plugin body"));
        QVERIFY(QDir().mkpath(newPluginFolder()));
        Widget widget;
        ClientInThread client(&widget);
        emit widget.sendRequestToNetwork(url(QStringLiteral("first.hex?delay=700")), false);
        emit widget.sendRequestToNetwork(url(QStringLiteral("Tool.dll")), false);
        QTRY_COMPARE(widget.matching(QStringLiteral("done:")).size(), 2);
        settle();
        QCOMPARE(widget.matching(QStringLiteral("done:")),
                 QStringList({ QStringLiteral("done:Tool.dll"), QStringLiteral("done:first.hex") }));
        QCOMPARE(widget.matching(QStringLiteral("infos:")).size(), 0);
        // Each download's progress under its own name.
        const QStringList progress = widget.matching(QStringLiteral("progress:"));
        QVERIFY(!progress.filter(QStringLiteral("progress:first.hex:")).isEmpty());
        QVERIFY(!progress.filter(QStringLiteral("progress:Tool.dll:")).isEmpty());
        // Every progress event names one of the two files and nothing else.
        QCOMPARE(progress.filter(QRegularExpression(QStringLiteral("^progress:(first\\.hex|Tool\\.dll):"))), progress);
        QCOMPARE(readFile(downloads() + QStringLiteral("first.hex")), QByteArray("first image"));
        // With only the new plugin folder present, the plugin is written there and not to
        // downloads.
        QCOMPARE(readFile(newPluginFolder() + QStringLiteral("Tool.dll")), QByteArray("plugin body"));
        QVERIFY(!QFile::exists(downloads() + QStringLiteral("Tool.dll")));
    }

    // Only HTTPS brings a file that will be flashed or run; any other
    // address is refused before anything is asked of it, and is named.
    void otherThanHttpsIsRefused_data()
    {
        // CLEAR: a clear-text listener, WORK: the work folder.
        QTest::addColumn<QString>("address");
        // isJson true makes the request a catalogue, which gets only a message; the other rows are
        // file downloads.
        QTest::addColumn<bool>("isJson");
        QTest::newRow("http firmware") << "http://CLEAR/Movra-KZR410_Firmware_V1.hex" << false;
        QTest::newRow("http installer") << "http://CLEAR/MovraTessaly_Setup_9.0.exe" << false;
        QTest::newRow("http plugin") << "http://CLEAR/OrvexAnalyzer.dll" << false;
        QTest::newRow("upper-case HTTP") << "HTTP://CLEAR/fw.hex" << false;
        QTest::newRow("http catalogue") << "http://CLEAR/softwares.json" << true;
        QTest::newRow("file installer") << "file://WORK/outside/Setup_9.0.exe" << false;
        QTest::newRow("file firmware") << "file://WORK/outside/fw.hex" << false;
        QTest::newRow("ftp") << "ftp://CLEAR/fw.hex" << false;
        QTest::newRow("no scheme") << "fw.hex" << false;
    }

    void otherThanHttpsIsRefused()
    {
        QFETCH(QString, address);
        QFETCH(bool, isJson);
        ClearTextListener clearText;
        QVERIFY(clearText.listen());
        for (const char* name : { "Setup_9.0.exe", "fw.hex" })
            QVERIFY(writeFile(m_work.filePath(QStringLiteral("outside/") + QLatin1String(name)), "#!/bin/sh\n"));
        QVERIFY(writeFile(m_run + QStringLiteral("/scripts/softwares.json"), R"({"Softwares": 0})"));
        QVERIFY(QDir().mkpath(newPluginFolder()));
        const QUrl target(resolved(address, clearText));

        Widget widget;
        ClientInThread client(&widget);
        emit widget.sendRequestToNetwork(target, isJson);
        // Waits for the refusal message.
        QTRY_VERIFY(!widget.matching(QStringLiteral("message:")).isEmpty());
        settle();
        const QString refusal =
            QStringLiteral("Refused to download %1: only https addresses are downloaded").arg(target.toDisplayString());
        // A refusal, not a network error.
        QCOMPARE(widget.matching(QStringLiteral("message:")), QStringList { QStringLiteral("message:") + refusal });
        QCOMPARE(widget.matching(QStringLiteral("infos:")), QStringList());
        // A file request also ends in a failure carrying the target's file name and the same
        // refusal text. A catalogue request gets only the message.
        QCOMPARE(widget.matching(QStringLiteral("failed:")),
                 isJson ? QStringList()
                        : QStringList { QStringLiteral("failed:%1:%2").arg(target.fileName(), refusal) });
        QCOMPARE(widget.matching(QStringLiteral("done:")), QStringList());
        QCOMPARE(widget.matching(QStringLiteral("progress:")), QStringList());
        // Not even a catalogue stands in: the server was never asked.
        QCOMPARE(widget.matching(QStringLiteral("reply:")), QStringList());
        // Zero connections shows that the refusal comes before any connection is opened.
        QCOMPARE(clearText.connections, 0);
        QCOMPARE(QDir(downloads()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(newPluginFolder()).entryList(QDir::Files), QStringList());

        // The same name over HTTPS comes.
        if (!isJson) {
            QVERIFY(writeFile(m_www + QLatin1Char('/') + target.fileName(), "over https"));
            emit widget.sendRequestToNetwork(url(target.fileName()), false);
            QTRY_COMPARE(widget.matching(QStringLiteral("done:")),
                         QStringList { QStringLiteral("done:") + target.fileName() });
        }
    }

    // A redirection is followed only to another https address, at every
    // step; the network layer's default policy is not relied upon.
    void redirectionsStayOnHttps_data()
    {
        // CLEAR: a clear-text listener, SECURE: the HTTPS server, WORK: the work folder.
        QTest::addColumn<QString>("redirect");
        // followed tells whether the client must follow the redirect. The last row goes first to
        // an https step that itself redirects to clear text, so the check must hold at every hop.
        QTest::addColumn<bool>("followed");
        QTest::newRow("to http") << "http://CLEAR/Setup_9.0.exe" << false;
        QTest::newRow("to file") << "file://WORK/outside/Setup_9.0.exe" << false;
        QTest::newRow("to https") << "https://SECURE/moved/Setup_9.0.exe" << true;
        QTest::newRow("https, then http")
            << "https://SECURE/step.exe?redirect=http%3A%2F%2FCLEAR%2FSetup_9.0.exe" << false;
    }

    // The trusted server is asked for Setup_9.0.exe with the redirect target in its query. The
    // listener must see no connection in any row, the followed one included.
    void redirectionsStayOnHttps()
    {
        QFETCH(QString, redirect);
        QFETCH(bool, followed);
        ClearTextListener clearText;
        QVERIFY(clearText.listen());
        QVERIFY(writeFile(m_work.filePath(QStringLiteral("outside/Setup_9.0.exe")), "from outside"));
        QVERIFY(writeFile(m_www + QStringLiteral("/moved/Setup_9.0.exe"), "moved installer"));
        const QString target = resolved(redirect, clearText);

        Widget widget;
        ClientInThread client(&widget);
        const QUrl asked =
            url(QStringLiteral("Setup_9.0.exe?redirect=") + QString::fromLatin1(QUrl::toPercentEncoding(target)));
        emit widget.sendRequestToNetwork(asked, false);
        // Waits for either outcome, since the row decides which one is right.
        QTRY_VERIFY(!widget.matching(QStringLiteral("done:")).isEmpty()
                    || !widget.matching(QStringLiteral("failed:")).isEmpty());
        settle();
        QCOMPARE(clearText.connections, 0);
        if (followed) {
            QCOMPARE(widget.matching(QStringLiteral("done:")), QStringList { QStringLiteral("done:Setup_9.0.exe") });
            QCOMPARE(readFile(downloads() + QStringLiteral("Setup_9.0.exe")), QByteArray("moved installer"));
            return;
        }
        QCOMPARE(widget.matching(QStringLiteral("infos:")), QStringList());
        const QStringList infos = widget.matching(QStringLiteral("message:"));
        QCOMPARE(infos.size(), 1);
        // Named: the address asked for, and where it led at whichever hop.
        const QString refused =
            QUrl(target).hasQuery()
                ? QStringLiteral("http://%1/Setup_9.0.exe").arg(resolved(QStringLiteral("CLEAR"), clearText))
                : QUrl(target).toDisplayString();
        QCOMPARE(infos.first(),
                 QStringLiteral("message:Refused to follow %1 to %2: only https addresses are downloaded")
                     .arg(asked.toDisplayString(), refused));
        // A refused redirect also ends the download with one failure and no saved file.
        QCOMPARE(widget.matching(QStringLiteral("failed:")).size(), 1);
        QCOMPARE(widget.matching(QStringLiteral("done:")), QStringList());
        QCOMPARE(QDir(downloads()).entryList(QDir::Files), QStringList());
    }

    void routingByName_data()
    {
        // expectedFolders holds the labels "downloads", "old" and "new", which routingByName maps
        // to paths. Only the .dll rows expect plugin folders; with both folders present a plugin
        // is written to both.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("oldFolderExists");
        QTest::addColumn<bool>("newFolderExists");
        QTest::addColumn<QStringList>("expectedFolders");

        const QStringList toDownloads { QStringLiteral("downloads") };
        QTest::newRow(".exe") << "Setup_1.2.exe" << true << true << toDownloads;
        QTest::newRow(".hex") << "Movra-KZR410_Firmware_V1.hex" << true << true << toDownloads;
        QTest::newRow(".mcs") << "QWM_2.mcs" << false << false << toDownloads;
        QTest::newRow(".img") << "fx3.img" << false << true << toDownloads;
        QTest::newRow("mark inside the name") << "tool.exe.zip" << true << true << toDownloads;
        // A firmware file or an installer whatever the case of its letters.
        QTest::newRow("upper-case .EXE") << "setup.EXE" << false << true << toDownloads;
        QTest::newRow("upper-case .HEX") << "Movra-KZR410_Firmware_V1.HEX" << true << true << toDownloads;
        QTest::newRow("plugin, both folders")
            << "Orvex.dll" << true << true << QStringList({ QStringLiteral("old"), QStringLiteral("new") });
        QTest::newRow("plugin, older folder only")
            << "Orvex.dll" << true << false << QStringList { QStringLiteral("old") };
    }

    // The name is percent-encoded in the address so that blanks and similar characters reach the
    // server intact. The downloads folder does not exist beforehand, so the client has to make it.
    void routingByName()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, oldFolderExists);
        QFETCH(bool, newFolderExists);
        QFETCH(QStringList, expectedFolders);

        QVERIFY(writeFile(m_www + QLatin1Char('/') + fileName, "content of " + fileName.toUtf8()));
        if (oldFolderExists)
            QVERIFY(QDir().mkpath(oldPluginFolder()));
        if (newFolderExists)
            QVERIFY(QDir().mkpath(newPluginFolder()));
        // The downloads folder is missing at first and made when needed.
        QVERIFY(!QFileInfo::exists(downloads()));

        Widget widget;
        ClientInThread client(&widget);
        emit widget.sendRequestToNetwork(url(QString::fromUtf8(QUrl::toPercentEncoding(fileName))), false);
        QTRY_COMPARE(widget.matching(QStringLiteral("done:")), QStringList { QStringLiteral("done:") + fileName });
        QCOMPARE(widget.matching(QStringLiteral("infos:")), QStringList());

        // Each folder is checked both ways: the file exists where the row expects it, with the
        // served content, and nowhere else.
        const QList<QPair<QString, QString>> folders { { QStringLiteral("downloads"), downloads() },
                                                       { QStringLiteral("old"), oldPluginFolder() },
                                                       { QStringLiteral("new"), newPluginFolder() } };
        for (const auto& folder : folders) {
            const bool written = QFile::exists(folder.second + fileName);
            QVERIFY2(written == expectedFolders.contains(folder.first), qPrintable(folder.first));
            if (written)
                QCOMPARE(readFile(folder.second + fileName), "content of " + fileName.toUtf8());
        }
    }

    void refusedFileNames_data()
    {
        // Each path is appended after "/files/". The percent-encoding decodes to a dot, two dots,
        // a slash, a backslash, a colon, a newline or a delete character in the file name. The
        // empty row gives an address ending in "/files/", whose file name is empty.
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << "%2E";
        QTest::newRow("dot dot") << "%2E%2E";
        QTest::newRow("slash") << "..%2F..%2Fevil.hex";
        QTest::newRow("backslash") << "..%5Cevil.hex";
        QTest::newRow("colon") << "C%3Aevil.hex";
        QTest::newRow("newline") << "evil%0A.hex";
        QTest::newRow("delete") << "evil%7F.hex";
    }

    // Each name must be refused with exactly two events, a message and then a failure. Nothing may
    // be written: no downloads folder appears, and outside.txt in home keeps its content.
    void refusedFileNames()
    {
        QFETCH(QString, path);
        QVERIFY(writeFile(m_home + QStringLiteral("/outside.txt"), "untouched"));
        Widget widget;
        ClientInThread client(&widget);
        emit widget.sendRequestToNetwork(QUrl(QStringLiteral("https://127.0.0.1:%1/files/").arg(m_port) + path), false);
        QTRY_COMPARE(widget.events.size(), 2);
        settle();
        QCOMPARE(widget.events.size(), 2);
        QVERIFY2(widget.events.first().startsWith(QStringLiteral("message:Refused")),
                 qPrintable(widget.events.first()));
        QVERIFY2(widget.events.last().startsWith(QStringLiteral("failed:")), qPrintable(widget.events.last()));
        QVERIFY(!QFileInfo::exists(downloads()));
        QCOMPARE(readFile(m_home + QStringLiteral("/outside.txt")), QByteArray("untouched"));
    }

    void acceptableFileNames_data()
    {
        // Calls the static check directly, with no network. Blanks, leading dots and accented
        // letters are accepted. Empty names, "." and "..", both path separators, a colon, a tab,
        // NUL and a C1 control character are refused.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("plain") << "Movra-KZR410_Firmware_V1.2.hex" << true;
        QTest::newRow("blank inside") << "Movra Tessaly Setup.exe" << true;
        QTest::newRow("leading dots") << "...hex" << true;
        QTest::newRow("accented") << QStringLiteral("mise à jour.hex") << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "a/b.hex" << false;
        QTest::newRow("backslash") << "a\\b.hex" << false;
        QTest::newRow("colon") << "c:b.hex" << false;
        QTest::newRow("tab") << "a\tb.hex" << false;
        // QString(QChar(0)) builds a one-character string holding NUL, which a string literal
        // would end at.
        QTest::newRow("nul") << QString(QChar(0)) + QStringLiteral("b.hex") << false;
        QTest::newRow("C1 control") << QString(QChar(0x85)) + QStringLiteral("b.hex") << false;
    }

    void acceptableFileNames()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, acceptable);
        QCOMPARE(NetworkCommunicator::isAcceptableFileName(fileName), acceptable);
    }

    void writeFailureIsReported_data()
    {
        // blocker is a path in the work folder: ending in "/" makes it a folder, otherwise a file,
        // and empty makes nothing. The rows are: downloads exists as a plain file; a folder sits
        // where fw.hex would go; no plugin folder exists at all; a folder sits where the plugin
        // would go.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("blocker");
        QTest::newRow("downloads is a file") << "fw.hex"
                                             << "home/downloads";
        QTest::newRow("target is a folder") << "fw.hex"
                                            << "home/downloads/fw.hex/";
        QTest::newRow("no plugin folder") << "Orvex.dll"
                                          << "";
        QTest::newRow("plugin target is a folder") << "Orvex.dll"
                                                   << "install/Movra Tessaly/plugins/Orvex.dll/";
    }

    // However the save fails, there is exactly one message naming the file, no "done:" and no
    // network error.
    void writeFailureIsReported()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, blocker);
        QVERIFY(writeFile(m_www + QLatin1Char('/') + fileName, "content"));
        if (blocker.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(m_work.filePath(blocker)));
        else if (!blocker.isEmpty())
            QVERIFY(writeFile(m_work.filePath(blocker), "a file in the way"));

        Widget widget;
        ClientInThread client(&widget);
        emit widget.sendRequestToNetwork(url(fileName), false);
        QTRY_COMPARE(widget.matching(QStringLiteral("message:")).size(), 1);
        settle();
        QCOMPARE(widget.matching(QStringLiteral("done:")), QStringList());
        // A file not saved is no network error.
        QCOMPARE(widget.matching(QStringLiteral("infos:")), QStringList());
        QVERIFY2(widget.matching(QStringLiteral("message:")).first().contains(fileName),
                 qPrintable(widget.matching(QStringLiteral("message:")).first()));
    }

    void forceExitAbortsEveryRunningRequest()
    {
        Widget widget;
        ClientInThread client(&widget);

        // Nothing runs yet: nothing happens.
        emit widget.sendForceExitToNetwork();
        settle();
        QCOMPARE(widget.events, QStringList());

        // Two downloads and a catalogue request, which are expected to be still running when the
        // force-exit comes.
        emit widget.sendRequestToNetwork(url(QStringLiteral("one.hex?stall=1")), false);
        emit widget.sendRequestToNetwork(url(QStringLiteral("two.hex?stall=1")), false);
        // A catalogue whose server hangs mid-body.
        emit widget.sendRequestToNetwork(url(QStringLiteral("late.json?silent=1")), true);
        // Waits for at least two progress reports, so the transfers have started before they are
        // aborted.
        QTRY_VERIFY(widget.matching(QStringLiteral("progress:")).size() >= 2);
        settle();
        // Written now: the stopped catalogue must not bring it.
        QVERIFY(writeFile(m_run + QStringLiteral("/scripts/plugins.json"), R"({"Plugins": 0})"));
        emit widget.sendForceExitToNetwork();
        // Three cancelled requests, each said to be stopped by the user, not
        // the network; a stopped catalogue is no failure of the server, so no
        // local catalogue follows.
        QVERIFY(widget.waitUntil([&] { return widget.matching(QStringLiteral("message:")).size() == 3; }));
        // Progress count right after the three messages; compared again after settle to show that
        // no progress arrives once the transfers are aborted.
        const int progressAtAbort = widget.matching(QStringLiteral("progress:")).size();
        settle();
        QCOMPARE(widget.matching(QStringLiteral("infos:")), QStringList());
        QStringList stopped = widget.matching(QStringLiteral("message:"));
        stopped.sort();
        QCOMPARE(stopped, QStringList({ QStringLiteral("message:The transfer of %1 was stopped at the user's request")
                                            .arg(url(QStringLiteral("late.json?silent=1")).toDisplayString()),
                                        QStringLiteral("message:The transfer of %1 was stopped at the user's request")
                                            .arg(url(QStringLiteral("one.hex?stall=1")).toDisplayString()),
                                        QStringLiteral("message:The transfer of %1 was stopped at the user's request")
                                            .arg(url(QStringLiteral("two.hex?stall=1")).toDisplayString()) }));
        QCOMPARE(widget.matching(QStringLiteral("reply:")), QStringList());
        QCOMPARE(widget.matching(QStringLiteral("local")), QStringList());
        QCOMPARE(widget.matching(QStringLiteral("done:")), QStringList());
        // Stopped on request: no failure to report.
        QCOMPARE(widget.matching(QStringLiteral("failed:")), QStringList());
        QCOMPARE(widget.matching(QStringLiteral("progress:")).size(), progressAtAbort);
        QVERIFY(!QFile::exists(downloads() + QStringLiteral("one.hex")));
        QVERIFY(!QFile::exists(downloads() + QStringLiteral("two.hex")));

        // Afterwards there is nothing left to abort.
        widget.events.clear();
        // Everything has already ended, so a second force-exit must record nothing.
        emit widget.sendForceExitToNetwork();
        settle();
        QCOMPARE(widget.events, QStringList());

        // The run's one fallback is still there for the server's first real failure.
        emit widget.sendRequestToNetwork(url(QStringLiteral("missing.json")), true);
        QVERIFY(widget.waitUntil([&] { return widget.events.contains(QStringLiteral("local")); }));
        QCOMPARE(widget.matching(QStringLiteral("reply:")), QStringList { QStringLiteral(R"(reply:{"Plugins":0})") });
    }

    void transferTimeoutSetting_data()
    {
        // stored is what the settings hold, and seconds is what transferTimeoutSeconds() must
        // return. Absent, zero, negative and non-numeric values fall back to 30. Text holding a
        // number is read as that number. 100000 seconds is more than the 86400 seconds of a day
        // and also falls back to 30.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("seconds");
        QTest::newRow("absent") << QVariant() << 30;
        QTest::newRow("five") << QVariant(5) << 5;
        QTest::newRow("as text") << QVariant(QStringLiteral("12")) << 12;
        QTest::newRow("zero") << QVariant(0) << 30;
        QTest::newRow("negative") << QVariant(-4) << 30;
        QTest::newRow("not a number") << QVariant(QStringLiteral("soon")) << 30;
        QTest::newRow("beyond a day") << QVariant(100000) << 30;
    }

    void transferTimeoutSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, seconds);
        // Stored only when the row has a value, since init removed the key.
        if (stored.isValid())
            QSettings().setValue(nsUpdater::TransferTimeoutKey, stored);
        QCOMPARE(nsUpdater::transferTimeoutSeconds(), seconds);
    }

    // A server that stops sending mid-body: the request fails once the
    // stored time-out has passed with nothing received.
    void stalledTransferTimesOut_data()
    {
        // Run once for a catalogue and once for a file download.
        QTest::addColumn<bool>("isJson");
        QTest::newRow("catalogue") << true;
        QTest::newRow("download") << false;
    }

    void stalledTransferTimesOut()
    {
        QFETCH(bool, isJson);
        // A local softwares.json, so that the catalogue row has something to fall back on.
        QVERIFY(writeFile(m_run + QStringLiteral("/scripts/softwares.json"), R"({"Softwares": 0})"));
        // A time-out of 1 s keeps the test short; the error text must name it.
        QSettings().setValue(nsUpdater::TransferTimeoutKey, 1);
        Widget widget;
        ClientInThread client(&widget);
        QElapsedTimer clock;
        clock.start();
        emit widget.sendRequestToNetwork(
            url(isJson ? QStringLiteral("hang.json?silent=1") : QStringLiteral("hang.hex?silent=1")), isJson);
        QTRY_VERIFY_WITH_TIMEOUT(!widget.matching(QStringLiteral("infos:")).isEmpty(), 15000);
        // At least 1000 ms must pass, which shows the request did not fail before its time-out.
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        const QString error = widget.matching(QStringLiteral("infos:")).first();
        QVERIFY2(error.contains(QStringLiteral("for 1 s")), qPrintable(error));
        if (isJson) {
            // The local catalogues follow as after any failure.
            QTRY_COMPARE(widget.matching(QStringLiteral("reply:")),
                         QStringList { QStringLiteral(R"(reply:{"Softwares":0})") });
            // Gone silent in the middle of its answer: no catalogue came.
            QTRY_COMPARE(widget.causes, QList<NetworkCommunicator::FallbackCause> {
                                            NetworkCommunicator::FallbackCause::NotACatalogue });
        } else {
            QTRY_COMPARE(widget.matching(QStringLiteral("failed:")),
                         QStringList { QStringLiteral("failed:hang.hex:") + error.mid(6) });
            settle();
            QCOMPARE(widget.matching(QStringLiteral("done:")), QStringList());
            QCOMPARE(widget.matching(QStringLiteral("reply:")), QStringList());
            QVERIFY(!QFile::exists(downloads() + QStringLiteral("hang.hex")));
        }
    }

    // A download that fails ends with one report and one failure, and no
    // progress report that would show the dialog for it. An error status
    // is the server's answer, which names the status and the file; only the
    // network's failures are network errors.
    void failedDownloadEnds_data()
    {
        // reason must appear in the report, ignoring case. The 404 and 500 rows are answers from
        // the server, reported as "message:". Early close and refused connection are network
        // errors, reported as "infos:".
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("networkError");
        QTest::newRow("HTTP 404") << "missing.hex"
                                  << "The update server answered 404 Not Found for missing.hex" << false;
        QTest::newRow("HTTP 500") << "fw.hex?status=500"
                                  << "The update server answered 500 Internal Server Error for fw.hex" << false;
        QTest::newRow("early close") << "fw.hex?short=1"
                                     << "closed" << true;
        QTest::newRow("connection refused") << "closed-port"
                                            << "refused" << true;
    }

    void failedDownloadEnds()
    {
        QFETCH(QString, address);
        QFETCH(QString, reason);
        QFETCH(bool, networkError);
        QUrl target = url(address);
        if (address == QLatin1String("closed-port")) {
            // A port that was free a moment ago: nothing listens there.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            target = url(QStringLiteral("fw.hex"), probe.serverPort());
        }
        Widget widget;
        ClientInThread client(&widget);
        emit widget.sendRequestToNetwork(target, false);
        QTRY_COMPARE_WITH_TIMEOUT(widget.matching(QStringLiteral("failed:")).size(), 1, 15000);
        settle();
        const QStringList reports =
            widget.matching(networkError ? QStringLiteral("infos:") : QStringLiteral("message:"));
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().contains(reason, Qt::CaseInsensitive), qPrintable(reports.first()));
        // Apart from progress there are exactly two events: one report and one failure.
        QCOMPARE(widget.events.size() - widget.matching(QStringLiteral("progress:")).size(), 2);
        QCOMPARE(widget.matching(QStringLiteral("done:")), QStringList());
        // Only the early-close row may report progress, as part of its body can arrive before the
        // close.
        if (address != QLatin1String("fw.hex?short=1"))
            QCOMPARE(widget.matching(QStringLiteral("progress:")), QStringList());
        QVERIFY(!QFileInfo::exists(downloads() + QStringLiteral("fw.hex")));
        QVERIFY(!QFileInfo::exists(downloads() + QStringLiteral("missing.hex")));
    }

    // The operating system's reason, not "Unknown error", when the file
    // cannot be written in full; nothing half-written stays.
    void writeFailureNamesItsCause()
    {
        // 64 KiB of body, sixteen times the 4 KiB limit set below.
        QVERIFY(writeFile(m_www + QStringLiteral("/large.hex"), QByteArray(64 * 1024, 'x')));
        QVERIFY(QDir().mkpath(downloads()));
        Widget widget;
        ClientInThread client(&widget);

        // Files of this process may grow to 4 KiB only; the write then fails
        // with EFBIG, as a full disk fails with ENOSPC.
        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With SIGXFSZ ignored, writing past the limit makes the write fail with EFBIG instead of
        // ending the test process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Lowers only the soft limit, which setrlimit later raises back to the saved value.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        emit widget.sendRequestToNetwork(url(QStringLiteral("large.hex")), false);
        const bool ended =
            QTest::qWaitFor([&] { return !widget.matching(QStringLiteral("failed:")).isEmpty(); }, 15000);
        // Restored before QVERIFY, because a failing QVERIFY returns from the function and would
        // otherwise leave the limit and the handler in place for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(ended);

        // value(0) gives an empty string if no message came, so the checks below fail instead of
        // indexing an empty list.
        const QString error = widget.matching(QStringLiteral("message:")).value(0);
        QVERIFY2(error.contains(QString::fromLocal8Bit(strerror(EFBIG))), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("Unknown error")), qPrintable(error));
        QCOMPARE(widget.matching(QStringLiteral("done:")), QStringList());
        // Hidden is included, so a half-written file whose name starts with a dot would also be
        // caught.
        QCOMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Stops the client's thread while a download is still running. stop() must report that the
    // client was destroyed, and nothing may be saved or reported as done afterwards.
    void destroyedWhileDownloading()
    {
        Widget widget;
        auto client = std::make_unique<ClientInThread>(&widget);
        emit widget.sendRequestToNetwork(url(QStringLiteral("big.hex?stall=1")), false);
        QTRY_VERIFY(!widget.matching(QStringLiteral("progress:")).isEmpty());
        QVERIFY(client->stop());
        // Runs the destructor, which calls stop again on a thread that has already finished.
        client.reset();
        settle();
        QCOMPARE(widget.matching(QStringLiteral("done:")), QStringList());
        QVERIFY(!QFile::exists(downloads() + QStringLiteral("big.hex")));
    }
};

// Creates a QCoreApplication without a GUI, which is enough for the network client, its thread and
// the event loops the tests run.
QTEST_GUILESS_MAIN(TestNetworkCommunicator)
#include "tst_networkcommunicator.moc"
