#include "device/camera/aravis/GigEDiscoveryProbe.h"
#include "tests/device/camera/sim/AnsweringGigECamera.h"
#include "tests/device/camera/sim/PrivateNetwork.h"
#include "tests/device/camera/sim/TunTapInterface.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <QtTest>

#include <thread>

namespace {

// Longer than any run of the test: a look that waited it out is seen by
// what it did, not by a clock.
constexpr int LongAnswerWaitMs = 60000;

// A discovery acknowledgement as a camera sends it: status, answer code,
// payload length, acknowledgement id, then the payload, which holds the MAC
// address at bytes 10 to 15.
QByteArray acknowledgement(quint16 status, quint16 answer, quint16 length, int payloadSize)
{
    QByteArray datagram(8, '\0');
    qToBigEndian<quint16>(status, datagram.data());
    qToBigEndian<quint16>(answer, datagram.data() + 2);
    qToBigEndian<quint16>(length, datagram.data() + 4);
    qToBigEndian<quint16>(0xffff, datagram.data() + 6);
    for (int i = 0; i < payloadSize; ++i)
        datagram.append(char(i));
    return datagram;
}

} // namespace

// The GigE Vision cameras' answers to discovery, read from their replies and
// gathered from Aravis's simulated GigE camera in a network namespace of the
// test's own.
class TestGigEDiscoveryProbe : public QObject
{
    Q_OBJECT

public:
    explicit TestGigEDiscoveryProbe(const QString& noNetworkReason)
        : m_noNetworkReason(noNetworkReason)
    {
    }

private:
    QString m_noNetworkReason;
    const DShowLib::LookStop m_neverStopped;

private slots:
    void repliesRead_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("answer");
        QTest::newRow("acknowledgement") << acknowledgement(0, 0x0003, 248, 248) << true;
        QTest::newRow("longer than its payload") << acknowledgement(0, 0x0003, 248, 260) << true;
        QTest::newRow("header cut short") << acknowledgement(0, 0x0003, 248, 248).left(7) << false;
        QTest::newRow("error status") << acknowledgement(0x8001, 0x0003, 248, 248) << false;
        QTest::newRow("another answer") << acknowledgement(0, 0x0081, 248, 248) << false;
        QTest::newRow("payload cut short") << acknowledgement(0, 0x0003, 248, 200) << false;
        QTest::newRow("no room for the MAC") << acknowledgement(0, 0x0003, 12, 12) << false;
    }

    void repliesRead()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, answer);
        const auto read = GigEDiscoveryProbe::readAnswer(datagram);
        QCOMPARE(read.has_value(), answer);
        if (!answer)
            return;
        QCOMPARE(read->reply, datagram.mid(8, 248));
        QCOMPARE(read->mac, QByteArray::fromHex("0a0b0c0d0e0f"));
    }

    void cameraAnswersWhileItRuns()
    {
        if (!m_noNetworkReason.isEmpty())
            QSKIP(qPrintable(m_noNetworkReason));
        const QString server = QStandardPaths::findExecutable(QStringLiteral("arv-fake-gv-camera-0.8"));
        if (server.isEmpty())
            QSKIP("arv-fake-gv-camera-0.8 (package aravis-tools) is not installed");

        GigEDiscoveryProbe probe;
        QVERIFY(probe.look(m_neverStopped).cameras.isEmpty());

        QProcess camera;
        camera.start(server, { "-i", "127.0.0.1", "-s", "FACE5" });
        QVERIFY(camera.waitForStarted());
        // The camera listens a moment after it started.
        GigEDiscoveryProbe::Answers answers;
        QTRY_VERIFY_WITH_TIMEOUT(!(answers = probe.look(m_neverStopped)).cameras.isEmpty(), 20000);
        QCOMPARE(answers.cameras.size(), 1);
        QCOMPARE(answers.replies.size(), 1);
        QVERIFY(answers.replies.begin()->contains("FACE5"));
        // Asked again, the camera answers again alike (on a loaded machine
        // an answer may come after its look's second and count at the next).
        QTRY_COMPARE_WITH_TIMEOUT(probe.look(m_neverStopped).replies, answers.replies, 20000);

        camera.terminate();
        QVERIFY(camera.waitForFinished());
        // A look reads the answers to the request of the look before, which
        // the camera may still have answered.
        probe.look(m_neverStopped);
        QVERIFY(probe.look(m_neverStopped).cameras.isEmpty());
    }

    // A look whose stop comes while it waits for the answers ends there: it
    // reads none, though the camera answered, and does not ask again (as it
    // does right after reading).
    void stopEndsTheWaitUnread()
    {
        if (!m_noNetworkReason.isEmpty())
            QSKIP(qPrintable(m_noNetworkReason));
        if (!AnsweringGigECamera::unavailableReason().isEmpty())
            QSKIP(qPrintable(AnsweringGigECamera::unavailableReason()));
        AnsweringGigECamera camera;
        QVERIFY(camera.start());
        // The requests are seen leaving by an Ethernet beside the loopback.
        TunTapInterface ethernet;
        const QString whyNot = ethernet.make(TunTapInterface::Kind::Ethernet, "tap0", "10.9.0.1");
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));

        GigEDiscoveryProbe probe(LongAnswerWaitMs);
        DShowLib::LookStop stop;
        GigEDiscoveryProbe::Answers answers;
        std::thread looking([&] { answers = probe.look(stop); });
        quint16 asker = 0;
        const bool asked = ethernet.waitForDatagramTo(GigEDiscoveryProbe::ControlPort, &asker);
        stop.request();
        looking.join();
        QVERIFY(asked);
        QVERIFY(answers.cameras.isEmpty());
        QList<quint16> askedAgain;
        QVERIFY(ethernet.datagramsSentTo(GigEDiscoveryProbe::ControlPort, &askedAgain));
        QCOMPARE(askedAgain.size(), 0);
    }

    // The cameras are asked only where Aravis asks them: nothing goes over a
    // point-to-point link (a VPN's tunnel), while the Ethernet beside it is
    // asked.
    void notAskedOverPointToPointLinks()
    {
        if (!m_noNetworkReason.isEmpty())
            QSKIP(qPrintable(m_noNetworkReason));
        TunTapInterface tunnel;
        TunTapInterface ethernet;
        QString whyNot = tunnel.make(TunTapInterface::Kind::PointToPoint, "tun0", "10.8.0.1", "10.8.0.2");
        if (whyNot.isEmpty())
            whyNot = ethernet.make(TunTapInterface::Kind::Ethernet, "tap0", "10.9.0.1");
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));

        GigEDiscoveryProbe probe(0);
        probe.look(m_neverStopped);
        QList<quint16> overEthernet;
        QList<quint16> overTunnel;
        QVERIFY(ethernet.datagramsSentTo(GigEDiscoveryProbe::ControlPort, &overEthernet));
        QVERIFY(tunnel.datagramsSentTo(GigEDiscoveryProbe::ControlPort, &overTunnel));
        QVERIFY(!overEthernet.isEmpty());
        QCOMPARE(overTunnel.size(), 0);
    }
};

int main(int argc, char** argv)
{
    const QString noNetworkReason = enterPrivateNetwork();
    QCoreApplication app(argc, argv);
    TestGigEDiscoveryProbe test(noNetworkReason);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gigediscoveryprobe.moc"
