#pragma once

#include "device/AbstractGrabber.h"
#include "device/camera/TISCameraListener.h"
#include "device/camera/library/Grabber.h"
#include "device/camera/library/VideoCaptureDeviceItem.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QSharedPointer>

// Finds the cameras of the camera library: one pass 1500 ms after its thread
// starts, then one per device-list notice of the library. A camera whose
// driver version could not be read (one still starting) is reported again,
// as removed and inserted with the version, at the first pass that gets it.
class TISCameraGrabber : public AbstractGrabber, public DShowLib::Grabber
{
    Q_OBJECT

public:
    explicit TISCameraGrabber(QObject* parent = nullptr);
    ~TISCameraGrabber() override;

    // The camera record of one list item (public for the record rules' tests).
    static QSharedPointer<MovraDeviceInfo> createDeviceInfo(const DShowLib::VideoCaptureDeviceItem& item);
    static QByteArray driverVersion(const DShowLib::VideoCaptureDeviceItem& item);
    // The serial number as the record's text: lower-case hex, one "0" in
    // front when shorter than 8 characters.
    static QByteArray cameraText(quint64 serial);
    static QByteArray discoveryKey(quint64 serial);

protected slots:
    void refreshAvailableDevices() override;

private:
    // The library lists a version it could not read as zeros.
    static bool hasDriverVersion(const DShowLib::VideoCaptureDeviceItem& item);

    QSharedPointer<TISCameraListener> m_listener;
    QMap<QSharedPointer<MovraDeviceInfo>, QByteArray> m_knownCameras;
    // Keys of the known cameras whose record has no driver version.
    QSet<QByteArray> m_versionUnread;
};
