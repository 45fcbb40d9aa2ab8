/*
 * Drives the camera layer against Aravis. The built-in Fake camera is listed as a device record,
 * opened through a Grabber for its formats, rates and properties, then streamed and snapped
 * through a TISCameraHandler. A simulated GigE camera is started and stopped while a grabber
 * thread runs. initTestCase keeps the production backend, so the last test can put CountingBackend
 * in its place and restore it afterwards. A QSKIP there skips every test when the private network
 * cannot be entered.
 */
#include "device/MovraCameraInfo.h"
#include "device/camera/TISCameraGrabber.h"
#include "device/camera/TISCameraHandler.h"
#include "device/camera/library/CameraLibrary.h"
#include "device/camera/library/CameraPropertyIds.h"
#include "device/camera/library/Grabber.h"
#include "tests/device/camera/sim/PrivateNetwork.h"
#include "tests/support/DeviceRecordBuilder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

namespace ids = nsCameraProperty;

namespace {

// Counts the grabber thread's looks at the list on their way to Aravis.
class CountingBackend : public DShowLib::CameraBackend
{
public:
    explicit CountingBackend(QSharedPointer<DShowLib::CameraBackend> inner)
        : m_inner(inner)
    {
    }

    QList<DShowLib::CameraEntry> cameras(const DShowLib::LookStop& stop) override
    {
        {
            // The scoped lock is released before forwarding, so a slow look never blocks
            // looksFrom.
            QMutexLocker locker(&m_lock);
            m_lookers.append(QThread::currentThread());
        }
        return m_inner->cameras(stop);
    }
    QSharedPointer<DShowLib::CameraDevice> open(const QString& id) override { return m_inner->open(id); }
    int watchIntervalMs() const override { return m_inner->watchIntervalMs(); }

    // Each look appends its thread once, so this counts the looks made from that thread.
    int looksFrom(QThread* thread)
    {
        QMutexLocker locker(&m_lock);
        return int(m_lookers.count(thread));
    }

private:
    QSharedPointer<DShowLib::CameraBackend> m_inner;
    QMutex m_lock;
    QList<QThread*> m_lookers;
};

} // namespace

// The camera layer through its production backend, against Aravis's own
// simulated cameras: the built-in "Fake" camera (serial "1") and a simulated
// GigE Vision camera served on the loopback interface of a network namespace
// of the test's own.
class TestTISCameraAravis : public QObject
{
    Q_OBJECT

public:
    explicit TestTISCameraAravis(const QString& noNetworkReason)
        : m_noNetworkReason(noNetworkReason)
    {
    }

private:
    QString m_noNetworkReason;
    // Set in initTestCase and restored by the last test after it installs its own backend.
    QSharedPointer<DShowLib::CameraBackend> m_aravis;

    static bool hasFormat(const QList<DShowLib::VideoFormatItem>& formats, int code, const QSize& size)
    {
        return formats.contains(DShowLib::VideoFormatItem(code, size));
    }

private slots:
    void initTestCase()
    {
        if (!m_noNetworkReason.isEmpty())
            QSKIP(qPrintable(m_noNetworkReason));
        m_aravis = DShowLib::cameraBackend();
    }

    void fakeCameraListedAndRecorded()
    {
        TISCameraGrabber grabber;
        QSignalSpy inserted(&grabber, &AbstractGrabber::sendDeviceInserted);
        // Invoked by name on the test thread, so the spy records the signal before the call
        // returns.
        QVERIFY(QMetaObject::invokeMethod(&grabber, "refreshAvailableDevices", Qt::DirectConnection));
        // No GigE camera runs yet, so only Fake is listed.
        QCOMPARE(inserted.size(), 1);
        const auto record =
            qSharedPointerDynamicCast<MovraCameraInfo>(inserted[0][0].value<QSharedPointer<MovraDeviceInfo>>());
        QVERIFY(record);
        QCOMPARE(record->name(), QStringLiteral("Fake"));
        QCOMPARE(record->uid(), QStringLiteral("01"));
        QCOMPARE(record->serialNumber(), QStringLiteral("01"));
        QCOMPARE(record->driverType(), DriverType::BehaviorCamera);
        QCOMPARE(record->commType(), CommType::Camera);
        // Aravis's version as the camera reports it, the missing fourth part 0.
        QVERIFY2(QRegularExpression("^0\\.\\d+\\.\\d+\\.0$").match(record->motherboardFirmware()).hasMatch(),
                 record->motherboardFirmware().constData());
        // The same version is reported as both firmwares.
        QCOMPARE(record->channelFirmware(), record->motherboardFirmware());
    }

    void fakeCameraFormatsRatesAndProperties()
    {
        DShowLib::Grabber grabber;
        QVERIFY(!grabber.openDev(0x2));
        QVERIFY(!grabber.isDevOpen());
        QVERIFY(grabber.openDev(0x1));
        QVERIFY(grabber.isDevOpen());
        QVERIFY(grabber.isDevValid());

        // Mono8, Mono16 and RGB8 as the three colour codes, each in the
        // largest size and the usual sizes within the camera's bounds.
        const auto formats = grabber.getAvailableVideoFormats_();
        for (int code :
             { DShowLib::VideoFormatItem::Y800, DShowLib::VideoFormatItem::Y16, DShowLib::VideoFormatItem::RGB32 }) {
            QVERIFY2(hasFormat(formats, code, QSize(2048, 2048)), qPrintable(QString::number(code)));
            QVERIFY(hasFormat(formats, code, QSize(640, 480)));
            QVERIFY(hasFormat(formats, code, QSize(1920, 1080)));
        }
        // The largest size comes first.
        QCOMPARE(formats.first().getSizeString_(), QStringLiteral("2048x2048"));

        QVERIFY(grabber.setVideoFormat(QStringLiteral("Y16 (640x480)")));
        QCOMPARE(grabber.getVideoFormat(), QStringLiteral("Y16 (640x480)"));
        // An unlisted size and an unlisted colour code are both refused, and the format set before
        // stays.
        QVERIFY(!grabber.setVideoFormat(QStringLiteral("Y16 (641x480)")));
        QVERIFY(!grabber.setVideoFormat(QStringLiteral("NV12 (640x480)")));
        QCOMPARE(grabber.getVideoFormat(), QStringLiteral("Y16 (640x480)"));

        // The usual rates within 0.1 to 1000 frames per second, fastest first.
        const QList<double> rates = grabber.getAvailableFPS_();
        QCOMPARE(rates.first(), 240.0);
        QCOMPARE(rates.last(), 1.0);
        QVERIFY(rates.contains(60.0) && rates.contains(7.5));
        // Checking the reversed range for ascending order proves the rates descend, from 240 down
        // to 1.
        QVERIFY(std::is_sorted(rates.rbegin(), rates.rend()));
        QVERIFY(grabber.setFPS(30.0));
        // The tolerance allows the camera to settle on a nearby rate.
        QVERIFY(qAbs(grabber.getFPS() - 30.0) < 0.01);

        const auto exposure = grabber.getVCDPropertyElement(ids::ExposureItem, ids::ValueElement);
        QVERIFY(exposure && exposure->absoluteValue());
        QVERIFY(exposure->absoluteValue()->getMin().value() < exposure->absoluteValue()->getMax().value());
        QVERIFY(exposure->absoluteValue()->setValue(2000.0));
        // The value set reads back exactly.
        QCOMPARE(exposure->absoluteValue()->getValue().value(), 2000.0);

        const auto gain = grabber.getVCDPropertyElement(ids::GainItem, ids::ValueElement);
        QVERIFY(gain && gain->absoluteValue());
        QVERIFY(gain->absoluteValue()->getMax().value() > 0);

        const auto gainAuto = grabber.getVCDPropertyElement(ids::GainItem, ids::AutoElement);
        QVERIFY(gainAuto && gainAuto->onOff());
        // The optional tells a switch that reads false apart from one that cannot be read
        // (nullopt).
        QCOMPARE(gainAuto->onOff()->getSwitch(), std::optional<bool>(false));

        const auto offset = grabber.getVCDPropertyElement(ids::CentringItem, ids::XOffsetElement);
        QVERIFY(offset && offset->range());
        QCOMPARE(offset->range()->getValue(), std::optional<int>(0));

        // Features the simulated camera lacks give no element.
        QVERIFY(!grabber.getVCDPropertyElement(ids::FlipHorizontalItem, ids::ValueElement));
        QVERIFY(!grabber.getVCDPropertyElement(ids::StrobeItem, ids::ValueElement));
        QVERIFY(!grabber.getVCDPropertyElement(ids::ExposureItem, ids::AutoElement));
        QVERIFY(!grabber.getVCDPropertyElement(ids::StrobeItem, ids::XOffsetElement));

        QVERIFY(!grabber.getExternalTrigger());
        QVERIFY(grabber.setExternalTrigger(true));
        QVERIFY(grabber.getExternalTrigger());
        QVERIFY(grabber.setExternalTrigger(false));
        // Refused, since the camera has no flip feature, as the missing element above shows.
        QVERIFY(!grabber.setFlipH(true));

        qint64 first = 0, second = 0;
        QVERIFY(grabber.getCurReferenceTime(first));
        // The 5 ms wait gives the reference time room to move forward.
        QTest::qWait(5);
        QVERIFY(grabber.getCurReferenceTime(second));
        QVERIFY(second > first);

        QVERIFY(grabber.closeDev());
        QVERIFY(!grabber.isDevOpen());
        // After closing, formats and properties are gone with the device.
        QVERIFY(grabber.getAvailableVideoFormats_().isEmpty());
        QVERIFY(!grabber.getVCDPropertyElement(ids::ExposureItem, ids::ValueElement));
    }

    void fakeCameraStreamsStopsAndSnaps()
    {
        const auto record =
            DeviceRecordBuilder().name(QStringLiteral("Fake")).serialNumber(QStringLiteral("01")).buildCamera();
        TISCameraHandler handler(record);
        QList<QSharedPointer<TISCameraImage>> images;
        QList<bool> confirmations;
        // Queued connections deliver into the test thread's event loop, which the QTRY macros
        // spin, so the lists only grow while the test waits.
        connect(
            &handler, &TISCameraHandler::sendNewImageReceivedToController, this,
            [&images](QSharedPointer<MovraDeviceInfo>, QSharedPointer<TISCameraImage> image) { images << image; },
            Qt::QueuedConnection);
        connect(
            &handler, &TISCameraHandler::sendStartStopConfirmationToController, this,
            [&confirmations](QSharedPointer<MovraDeviceInfo>, bool started) { confirmations << started; },
            Qt::QueuedConnection);
        handler.open();
        // The colour format read before any is set.
        QCOMPARE(handler.colorFormat(), CameraColorFormat::RGB32);
        handler.setResolution(QSize(640, 480));
        handler.setFrameRate(30);

        handler.startStop(true);
        QTRY_VERIFY_WITH_TIMEOUT(images.size() >= 3, 10000);
        QElapsedTimer clock;
        clock.start();
        // The clock starts just before the stop, so elapsed covers the time from stop to
        // confirmation. It must reach StopConfirmationMs, less 5 ms of slack.
        handler.startStop(false);
        // Exactly one start confirmation followed by one stop confirmation.
        QTRY_COMPARE(confirmations, (QList<bool> { true, false }));
        QVERIFY(clock.elapsed() >= TISCameraHandler::StopConfirmationMs - 5);

        // A frame counts as the pattern when it is 640x480 RGB32 and its middle row, sampled every
        // 7 pixels (x = 0 to 637, 92 samples), holds more than one colour; a blank frame gives
        // one.
        const auto isPattern = [](const QImage& image) {
            if (image.size() != QSize(640, 480) || image.format() != QImage::Format_RGB32)
                return false;
            QSet<QRgb> colours;
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, image.height() / 2));
            return colours.size() > 1;
        };
        QVERIFY(isPattern(images.first()->image()));

        // A snap restarts the stream into the snap sink and waits its
        // time-out for the first frame (the time-out itself is the frames
        // test's); on a loaded machine Aravis may take longer, which the
        // handler says, and a later snap gets its frame.
        images.clear();
        // processEvents delivers the queued image. Up to five snaps are tried before giving up.
        for (int snap = 0; snap < 5 && images.isEmpty(); ++snap) {
            handler.snapImage();
            QCoreApplication::processEvents();
        }
        // Exactly one image, since the loop stops at the first.
        QCOMPARE(images.size(), 1);
        QVERIFY(isPattern(images.first()->image()));
    }

    void gigECameraComesAndGoesOnNotices()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("arv-fake-gv-camera-0.8"));
        if (server.isEmpty())
            QSKIP("arv-fake-gv-camera-0.8 (package aravis-tools) is not installed");

        // Installed for the whole camera layer, so the grabber thread's looks pass through the
        // counter to Aravis.
        auto counting = QSharedPointer<CountingBackend>::create(m_aravis);
        DShowLib::setCameraBackend(counting);
        QThread thread;
        auto* grabber = new TISCameraGrabber();
        // The grabber lives on the thread, run starts there, and it is deleted once the thread
        // finishes.
        grabber->moveToThread(&thread);
        connect(&thread, &QThread::started, grabber, &AbstractGrabber::run);
        connect(&thread, &QThread::finished, grabber, &QObject::deleteLater);
        QStringList events;
        // The lambdas belong to this object on the test thread, so the events are queued back to
        // it.
        connect(grabber, &AbstractGrabber::sendDeviceInserted, this,
                [&](QSharedPointer<MovraDeviceInfo> d) { events << "in " + d->uid() + " " + d->name(); });
        connect(grabber, &AbstractGrabber::sendDeviceRemoved, this,
                [&](QSharedPointer<MovraDeviceInfo> d) { events << "out " + d->uid(); });
        thread.start();
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList { "in 01 Fake" }, 10000);

        QProcess camera;
        camera.start(server, { "-i", "127.0.0.1", "-s", "C0FFEE1" });
        QVERIFY(camera.waitForStarted());
        // The GigE camera's record carries the name Fake as well, under its own uid.
        QTRY_COMPARE_WITH_TIMEOUT(events, (QStringList { "in 01 Fake", "in 0c0ffee1 Fake" }), 20000);

        camera.terminate();
        QVERIFY(camera.waitForFinished());
        // Aravis keeps a silent GigE camera listed for a while.
        QTRY_COMPARE_WITH_TIMEOUT(events, (QStringList { "in 01 Fake", "in 0c0ffee1 Fake", "out 0c0ffee1" }), 30000);

        // The grabber looks only on notices: with the list at rest, it does
        // not look again.
        const int looks = counting->looksFrom(&thread);
        // Three different lists were seen (Fake; Fake with GigE; Fake alone), and each needs a
        // look of its own.
        QVERIFY2(looks >= 3, qPrintable(QString::number(looks)));
        // Two poll intervals and a 500 ms margin: a grabber looking on a timer would have looked
        // at least twice meanwhile.
        QTest::qWait(2 * AbstractGrabber::PollIntervalMs + 500);
        QCOMPARE(counting->looksFrom(&thread), looks);

        thread.quit();
        QVERIFY(thread.wait(10000));
        // Pending deferred deletes are flushed before the production backend is put back.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Restored so that the tests after this one use Aravis directly.
        DShowLib::setCameraBackend(m_aravis);
    }
};

int main(int argc, char** argv)
{
    // Before any thread starts, and before Aravis looks at the network.
    const QString noNetworkReason = enterPrivateNetwork();
    // Fake gives the built-in camera the first three tests use; GigEVision gives the simulated
    // cameras the last test starts.
    qputenv("MOVRA_CAMERA_INTERFACES", "Fake,GigEVision");
    QCoreApplication app(argc, argv);
    TestTISCameraAravis test(noNetworkReason);
    // Qt Test runs the slots in declaration order, initTestCase first.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tiscameraaravis.moc"
