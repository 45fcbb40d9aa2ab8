#include "device/camera/aravis/AravisBackend.h"
#include "device/camera/aravis/GigEDiscoveryProbe.h"
#include "tests/device/camera/sim/AnsweringGigECamera.h"
#include "tests/device/camera/sim/PrivateNetwork.h"
#include "tests/device/camera/sim/TunTapInterface.h"

#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Looks allowed for what a look or two should bring: only catches "never".
constexpr int MaxLooks = 30;
// Short enough for the test to see Aravis look again at it, long enough for
// a few looks in between on a loaded machine.
constexpr int RediscoverAfterMs = 10000;

} // namespace

// When the production backend has Aravis discover the GigE Vision cameras,
// seen on the wire in a network namespace of the test's own: the probe asks
// from the socket it keeps, Aravis from a socket of its own at each
// discovery, so a look with a request from a new socket is a look at which
// Aravis discovered.
class TestAravisBackend : public QObject
{
    Q_OBJECT

public:
    explicit TestAravisBackend(const QString& noNetworkReason)
        : m_noNetworkReason(noNetworkReason)
    {
    }

private:
    QString m_noNetworkReason;
    const DShowLib::LookStop m_neverStopped;
    TunTapInterface m_ethernet;
    QSet<quint16> m_askers;

    // Reads the requests that left by the Ethernet since the last call, and
    // whether one came from a socket not seen before; false when they could
    // not be read.
    bool readRequests(bool* newAsker)
    {
        QList<quint16> sourcePorts;
        if (!m_ethernet.datagramsSentTo(GigEDiscoveryProbe::ControlPort, &sourcePorts))
            return false;
        *newAsker = false;
        for (quint16 port : sourcePorts) {
            if (!m_askers.contains(port))
                *newAsker = true;
            m_askers.insert(port);
        }
        return true;
    }

private slots:
    // Aravis's simulated GigE cameras all answer with one MAC address, so
    // with two of them Aravis lists two cameras where the probe tells one:
    // the disagreement lasts.
    void lastingDisagreementLeftToThePace()
    {
        if (!m_noNetworkReason.isEmpty())
            QSKIP(qPrintable(m_noNetworkReason));
        const QString server = QStandardPaths::findExecutable(QStringLiteral("arv-fake-gv-camera-0.8"));
        if (server.isEmpty())
            QSKIP("arv-fake-gv-camera-0.8 (package aravis-tools) is not installed");
        const QString whyNot = m_ethernet.make(TunTapInterface::Kind::Ethernet, "tap0", "10.9.0.1");
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));

        QProcess first;
        QProcess second;
        first.start(server, { "-i", "127.0.0.1", "-s", "AAA1" });
        second.start(server, { "-i", "10.9.0.1", "-s", "BBB2" });
        QVERIFY(first.waitForStarted());
        QVERIFY(second.waitForStarted());
        AravisBackend backend(RediscoverAfterMs);
        QTRY_COMPARE_WITH_TIMEOUT(backend.cameras(m_neverStopped).size(), 2, 30000);
        bool discovered = false;
        QVERIFY(readRequests(&discovered));

        // After one more discovery, looks pass without Aravis's.
        int quietLooks = 0;
        for (int look = 0; look < MaxLooks && quietLooks < 2; ++look) {
            backend.cameras(m_neverStopped);
            QVERIFY(readRequests(&discovered));
            quietLooks = discovered ? 0 : quietLooks + 1;
        }
        QCOMPARE(quietLooks, 2);

        // Aravis looks again at its pace.
        discovered = false;
        for (int look = 0; look < MaxLooks && !discovered; ++look) {
            backend.cameras(m_neverStopped);
            QVERIFY(readRequests(&discovered));
        }
        QVERIFY(discovered);

        // A camera that goes changes the answers, which Aravis is asked about
        // at once, long before its pace comes again.
        second.terminate();
        QVERIFY(second.waitForFinished());
        int left = 2;
        for (int look = 0; look < 5 && left != 1; ++look)
            left = int(backend.cameras(m_neverStopped).size());
        QCOMPARE(left, 1);

        first.terminate();
        QVERIFY(first.waitForFinished());
    }

    // A camera that answers discovery but not yet the reads, as one that
    // is starting, then answers them: its version is read again once the
    // wait after the failed read is over, not at every look.
    void failedVersionReadTriedAgain_data()
    {
        QTest::addColumn<int>("retryAfterMs");
        QTest::addColumn<bool>("readAgain");
        QTest::newRow("wait over") << 1000 << true;
        // Longer than the test: the looks after the failure all come within it.
        QTest::newRow("within the wait") << 600000 << false;
    }

    void failedVersionReadTriedAgain()
    {
        QFETCH(int, retryAfterMs);
        QFETCH(bool, readAgain);
        if (!m_noNetworkReason.isEmpty())
            QSKIP(qPrintable(m_noNetworkReason));
        if (!AnsweringGigECamera::unavailableReason().isEmpty())
            QSKIP(qPrintable(AnsweringGigECamera::unavailableReason()));
        const std::array<int, 4> unread {};
        AravisBackend backend(retryAfterMs);
        QList<DShowLib::CameraEntry> listed;
        {
            AnsweringGigECamera starting;
            QVERIFY(starting.start(AnsweringGigECamera::Features::Undescribed));
            for (int look = 0; look < MaxLooks && listed.isEmpty(); ++look)
                listed = backend.cameras(m_neverStopped);
            QCOMPARE(listed.size(), 1);
            QVERIFY(listed.first().driverVersion == unread);
        }
        // The same camera, now answering its reads.
        AnsweringGigECamera started;
        QVERIFY(started.start());
        const QString id = listed.first().id;
        std::array<int, 4> version = unread;
        // Looks at which the camera was listed.
        int seen = 0;
        for (int look = 0; look < MaxLooks && version == unread && (readAgain || seen < 3); ++look) {
            for (const DShowLib::CameraEntry& entry : backend.cameras(m_neverStopped)) {
                if (entry.id != id)
                    continue;
                version = entry.driverVersion;
                ++seen;
            }
        }
        QCOMPARE(version != unread, readAgain);
        if (!readAgain)
            QCOMPARE(seen, 3);
    }
};

int main(int argc, char** argv)
{
    // Before any thread starts, and before Aravis looks at the network.
    const QString noNetworkReason = enterPrivateNetwork();
    qputenv("MOVRA_CAMERA_INTERFACES", "GigEVision");
    QCoreApplication app(argc, argv);
    TestAravisBackend test(noNetworkReason);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aravisbackend.moc"
