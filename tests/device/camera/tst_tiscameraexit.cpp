#include "device/MovraHardwareServer.h"
#include "device/camera/aravis/AravisBackend.h"
#include "device/camera/aravis/GigEDiscoveryProbe.h"
#include "device/camera/library/CameraLibrary.h"
#include "tests/device/camera/sim/AnsweringGigECamera.h"
#include "tests/device/camera/sim/PrivateNetwork.h"
#include "tests/device/camera/sim/TunTapInterface.h"
#include "tests/device/camera/sim/WatchingCameraBackend.h"
#include "tests/support/TestTransports.h"

#include <QtTest>

#include <memory>

namespace {

// Longer than any run of the test: an end that waited the answers out is
// seen by what the camera layer did, not by a clock.
constexpr int LongAnswerWaitMs = 60000;

} // namespace

// The program's end while the camera transport's first look waits for the
// GigE Vision cameras' answers, with Aravis's simulated GigE camera answering
// in a network namespace of the test's own. The requests to the cameras are
// seen leaving by an Ethernet beside the loopback: the probe asks from the
// socket it keeps, and asks again right after reading the answers; Aravis's
// discovery asks from a socket of its own.
class TestTISCameraExit : public QObject
{
    Q_OBJECT

public:
    explicit TestTISCameraExit(const QString& noNetworkReason)
        : m_noNetworkReason(noNetworkReason)
    {
    }

signals:
    void lookBegun();

private:
    QString m_noNetworkReason;

private slots:
    void endDuringTheFirstLook_data()
    {
        QTest::addColumn<int>("looks");
        // The list watcher's first look, which waits for the answers.
        QTest::newRow("first look") << 1;
        // And the discovery's first pass, which waits for that look to end.
        QTest::newRow("first pass waiting") << 2;
    }

    void endDuringTheFirstLook()
    {
        QFETCH(int, looks);
        if (!m_noNetworkReason.isEmpty())
            QSKIP(qPrintable(m_noNetworkReason));
        if (!AnsweringGigECamera::unavailableReason().isEmpty())
            QSKIP(qPrintable(AnsweringGigECamera::unavailableReason()));
        AnsweringGigECamera camera;
        QVERIFY(camera.start());
        TunTapInterface ethernet;
        const QString whyNot = ethernet.make(TunTapInterface::Kind::Ethernet, "tap0", "10.9.0.1");
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));

        auto aravis = QSharedPointer<WatchingCameraBackend>::create(
            QSharedPointer<AravisBackend>::create(AravisBackend::RediscoverAfterMs, LongAnswerWaitMs));
        DShowLib::setCameraBackend(aravis);
        // Brought to this thread to be waited on; the connection goes with the row.
        QObject here;
        connect(aravis.data(), &WatchingCameraBackend::lookBegun, &here, [this] { emit lookBegun(); });
        QSignalSpy begun(this, &TestTISCameraExit::lookBegun);
        auto hardware =
            std::make_unique<MovraHardwareServer>(TestTransports().only({ TestTransports::Camera }).shared());
        hardware->startCommunicationThreads();
        quint16 probe = 0;
        const bool asked = ethernet.waitForDatagramTo(GigEDiscoveryProbe::ControlPort, &probe);
        while (begun.size() < looks)
            QVERIFY(begun.wait(20000));

        // The program's end: the threads are stopped, then the server goes,
        // once every thread has ended.
        hardware->stopCommunicationThreads();
        hardware.reset();
        DShowLib::setCameraBackend({});
        QVERIFY(asked);
        QList<quint16> askedAfter;
        QVERIFY(ethernet.datagramsSentTo(GigEDiscoveryProbe::ControlPort, &askedAfter));
        // Neither the probe (so it never read the answers) nor Aravis asked
        // again.
        QCOMPARE(askedAfter, QList<quint16>());
    }
};

int main(int argc, char** argv)
{
    // Before any thread starts, and before Aravis looks at the network.
    const QString noNetworkReason = enterPrivateNetwork();
    qputenv("MOVRA_CAMERA_INTERFACES", "GigEVision");
    QCoreApplication app(argc, argv);
    TestTISCameraExit test(noNetworkReason);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tiscameraexit.moc"
