/*
 * Turns the camera library's device list into camera records and reports cameras that come and go.
 * The constructor registers a listener for the library's device-list notices and routes them to
 * refreshAvailableDevices. That method compares each listed serial against m_knownCameras (record
 * to discovery key) and emits sendDeviceInserted or sendDeviceRemoved. m_versionUnread marks
 * records built before the driver version could be read, so a later pass that reads it replaces
 * them. The static helpers build a record's fields from one list item.
 */
#include "device/camera/TISCameraGrabber.h"

#include "device/MovraCameraInfo.h"

#include <QSet>

namespace {

// Models of the imaging camera kind; any other is a behaviour camera.
const QStringList& nxltModels()
{
    // Matched as case-sensitive substrings of the friendly name, so a name with more text around a
    // model still counts.
    static const QStringList models = { QStringLiteral("DMK 33UX249"), QStringLiteral("DMM 37UX287-ML"),
                                        QStringLiteral("USB39 UX174 M"), QStringLiteral("DMK 33UX174") };
    return models;
}

} // namespace

TISCameraGrabber::TISCameraGrabber(QObject* parent)
    : AbstractGrabber(parent)
    , m_listener(QSharedPointer<TISCameraListener>::create())
{
    addListener(m_listener.data(), DShowLib::GrabberListener::DeviceListChangedEvent);
    connect(m_listener.data(), &TISCameraListener::sendDeviceListChanged, this,
            &TISCameraGrabber::refreshAvailableDevices);
}

TISCameraGrabber::~TISCameraGrabber()
{
    // Before the listener goes: once removed, the library calls it no more.
    removeListener(m_listener.data());
}

QByteArray TISCameraGrabber::discoveryKey(quint64 serial)
{
    // Plain lower-case hex with no padding, so the key can differ from cameraText for the same
    // serial.
    return QString::number(serial, 16).toLocal8Bit();
}

QByteArray TISCameraGrabber::cameraText(quint64 serial)
{
    QString text = QString::number(serial, 16);
    // Only one zero is added, not padding to 8: serial 0x1a2b gives text "01a2b" but discovery key
    // "1a2b".
    if (text.size() < 8)
        text.prepend(QLatin1Char('0'));
    return text.toUtf8();
}

QByteArray TISCameraGrabber::driverVersion(const DShowLib::VideoCaptureDeviceItem& item)
{
    int major = 0, minor = 0, patch = 0, build = 0;
    item.getDriverVersion(major, minor, patch, build);
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(patch).arg(build).toLocal8Bit();
}

bool TISCameraGrabber::hasDriverVersion(const DShowLib::VideoCaptureDeviceItem& item)
{
    int major = 0, minor = 0, patch = 0, build = 0;
    return item.getDriverVersion(major, minor, patch, build);
}

QSharedPointer<MovraDeviceInfo> TISCameraGrabber::createDeviceInfo(const DShowLib::VideoCaptureDeviceItem& item)
{
    auto record = QSharedPointer<MovraCameraInfo>::create();
    const QString model = item.getFriendlyName_();
    bool nxlt = false;
    for (const QString& name : nxltModels())
        nxlt = nxlt || model.contains(name, Qt::CaseSensitive);
    record->setDriverType(nxlt ? DriverType::NXLTCamera : DriverType::BehaviorCamera);

    quint64 serial = 0;
    // Without a serial only the driver type is set; refreshAvailableDevices never gets here, as it
    // skips such items first.
    if (!item.getSerialNumber(serial))
        return record;
    const QByteArray text = cameraText(serial);
    const QByteArray version = driverVersion(item);
    record->setName(model);
    record->setSerialNumber(QString::fromUtf8(text));
    record->setUid(QString::fromUtf8(text));
    record->setChannelCount(1);
    record->setCompatibility(DeviceCompatibility::Full);
    record->setCommType(CommType::Camera);
    record->setMotherboardFirmware(version);
    record->setChannelFirmware(version);
    return record;
}

void TISCameraGrabber::refreshAvailableDevices()
{
    const QList<DShowLib::VideoCaptureDeviceItem> items = getAvailableVideoCaptureDevices_();
    // A look cut short at the end lists nothing, though no camera went.
    if (isLookingStopped()) {
        stop();
        return;
    }
    QSet<QByteArray> seen;
    for (const DShowLib::VideoCaptureDeviceItem& item : items) {
        quint64 serial = 0;
        if (!item.getSerialNumber(serial))
            continue;
        const QByteArray key = discoveryKey(serial);
        seen.insert(key);
        const bool versionRead = hasDriverVersion(item);
        // A linear search over the map's values; null when the key is new.
        const QSharedPointer<MovraDeviceInfo> known = m_knownCameras.key(key);
        // A known camera is left alone unless its record was built without a version and this pass
        // read one, so a version that is still unread does not rebuild the record at every pass.
        if (known && !(versionRead && m_versionUnread.contains(key)))
            continue;
        // A camera's holders hear of it only when it comes and goes: one
        // whose version is read late (it was still starting) goes and comes
        // again, with a new record, rather than changing the one they hold.
        if (known) {
            m_knownCameras.remove(known);
            emit sendDeviceRemoved(known);
        }
        const QSharedPointer<MovraDeviceInfo> record = createDeviceInfo(item);
        m_knownCameras.insert(record, key);
        if (versionRead)
            m_versionUnread.remove(key);
        else
            m_versionUnread.insert(key);
        emit sendDeviceInserted(record);
    }

    // After the loop every seen key is in the map with one record each, so equal sizes mean no
    // camera went and the scan is skipped.
    if (seen.size() < m_knownCameras.size()) {
        // Keys are copied first because records are removed from the map inside the loop.
        const QList<QByteArray> keys = m_knownCameras.values();
        for (const QByteArray& key : keys) {
            if (seen.contains(key))
                continue;
            const QSharedPointer<MovraDeviceInfo> record = m_knownCameras.key(key);
            if (!record)
                continue;
            m_knownCameras.remove(record);
            // Keeps the set limited to keys of cameras still known.
            m_versionUnread.remove(key);
            emit sendDeviceRemoved(record);
        }
    }

    stop();
}
