/*
 * A library-layer grabber over a CameraBackend. Device lists come from the backend's looks, and
 * device-list notices come from a DeviceListWatcher thread that runs while at least one listener
 * is registered. At most one opened CameraDevice serves the format, frame-rate, trigger, flip and
 * property calls, which return false, zero or empty while no device is open. A live stream needs
 * openDev and setSinkType first, and closeDev stops it before dropping the device. m_listenersLock
 * guards both the listener list and the watcher pointer.
 */
#include "device/camera/library/Grabber.h"

#include "device/camera/library/CameraLibrary.h"

namespace DShowLib {

Grabber::Grabber()
    : m_backend(cameraBackend())
{
}

Grabber::~Grabber()
{
    // The watcher is taken out under the lock but destroyed after it, because its destructor joins
    // a thread that may be waiting in notifyListeners for this same lock.
    std::unique_ptr<DeviceListWatcher> watcher;
    {
        std::lock_guard<std::mutex> guard(m_listenersLock);
        // Cleared first so that a notice already waiting for the lock calls no listener of an
        // object being destroyed.
        m_listeners.clear();
        watcher = std::move(m_watcher);
    }
    watcher.reset();
    closeDev();
}

bool Grabber::addListener(GrabberListener* listener, int eventMask)
{
    // Only device-list events are served; a mask without that bit, or a null listener, registers
    // nothing.
    if (!listener || !(eventMask & GrabberListener::DeviceListChangedEvent))
        return false;
    std::lock_guard<std::mutex> guard(m_listenersLock);
    // A listener added twice is kept once, and the call still returns true.
    if (!m_listeners.contains(listener))
        m_listeners.append(listener);
    // The first listener starts the watcher thread; its callback captures this, so the watcher
    // must end before the grabber does, which the destructor and removeListener see to.
    if (!m_watcher)
        m_watcher = std::make_unique<DeviceListWatcher>(
            m_backend, [this](const QList<CameraEntry>& cameras) { notifyListeners(cameras); });
    return true;
}

bool Grabber::removeListener(GrabberListener* listener)
{
    std::unique_ptr<DeviceListWatcher> watcher;
    bool removed = false;
    {
        // Taken also while the listeners are called, so that none is called
        // once it has been removed.
        std::lock_guard<std::mutex> guard(m_listenersLock);
        removed = m_listeners.removeAll(listener) > 0;
        if (m_listeners.isEmpty())
            watcher = std::move(m_watcher);
    }
    // Joined outside the lock: the watcher may be waiting for it.
    watcher.reset();
    return removed;
}

void Grabber::notifyListeners(const QList<CameraEntry>& cameras)
{
    DeviceListChangeData data;
    for (const CameraEntry& entry : cameras)
        data.devices.append(VideoCaptureDeviceItem(entry));
    // The item list is built before locking. Listeners run on the watcher thread with the lock
    // held, so one that calls addListener or removeListener from its callback would block on this
    // non-recursive mutex.
    std::lock_guard<std::mutex> guard(m_listenersLock);
    for (GrabberListener* listener : std::as_const(m_listeners))
        listener->deviceListChanged(*this, data);
}

void Grabber::stopLooking()
{
    // Reaches this grabber's own looks through m_lookStop, and the watcher's look through
    // requestStop, which does not wait for its thread.
    m_lookStop.request();
    // Locked because removeListener may move the watcher out from another thread.
    std::lock_guard<std::mutex> guard(m_listenersLock);
    if (m_watcher)
        m_watcher->requestStop();
}

QList<VideoCaptureDeviceItem> Grabber::getAvailableVideoCaptureDevices_()
{
    QList<VideoCaptureDeviceItem> items;
    for (const CameraEntry& entry : m_backend->cameras(m_lookStop))
        items.append(VideoCaptureDeviceItem(entry));
    return items;
}

bool Grabber::openDev(quint64 serial)
{
    // One device per grabber: a second openDev fails until closeDev.
    if (m_device)
        return false;
    for (const CameraEntry& entry : m_backend->cameras(m_lookStop)) {
        quint64 entrySerial = 0;
        // Entry serials are text, so each is parsed and compared as a number; the first match
        // decides, and a failed open is not retried on another entry.
        if (VideoCaptureDeviceItem::serialFromText(entry.serial, entrySerial) && entrySerial == serial) {
            m_device = m_backend->open(entry.id);
            return !m_device.isNull();
        }
    }
    return false;
}

bool Grabber::closeDev()
{
    if (!m_device)
        return false;
    // The stream is stopped before the device it runs on is released.
    stopLive();
    m_device.reset();
    return true;
}

bool Grabber::isDevOpen() const
{
    return !m_device.isNull();
}

bool Grabber::isDevValid() const
{
    return m_device && m_device->isValid();
}

QList<VideoFormatItem> Grabber::getAvailableVideoFormats_() const
{
    return m_device ? m_device->videoFormats() : QList<VideoFormatItem>();
}

bool Grabber::setVideoFormat(const QString& format)
{
    VideoFormatItem item;
    // Only a format that parses and that the open device lists is passed on.
    if (!m_device || !VideoFormatItem::fromString(format, item) || !m_device->videoFormats().contains(item))
        return false;
    return m_device->setVideoFormat(item);
}

QString Grabber::getVideoFormat() const
{
    return m_device ? m_device->videoFormat().toString() : QString();
}

QList<double> Grabber::getAvailableFPS_() const
{
    return m_device ? m_device->frameRates() : QList<double>();
}

bool Grabber::setFPS(double fps)
{
    return m_device && m_device->setFrameRate(fps);
}

double Grabber::getFPS() const
{
    return m_device ? m_device->frameRate() : 0.0;
}

bool Grabber::setExternalTrigger(bool on)
{
    return m_device && m_device->setExternalTrigger(on);
}

bool Grabber::getExternalTrigger() const
{
    return m_device && m_device->externalTrigger();
}

bool Grabber::setFlipH(bool on)
{
    return m_device && m_device->setFlipH(on);
}

bool Grabber::getFlipH() const
{
    return m_device && m_device->flipH();
}

bool Grabber::setFlipV(bool on)
{
    return m_device && m_device->setFlipV(on);
}

bool Grabber::getFlipV() const
{
    return m_device && m_device->flipV();
}

bool Grabber::getCurReferenceTime(qint64& time) const
{
    return m_device && m_device->referenceTime(time);
}

QSharedPointer<VCDPropertyElement> Grabber::getVCDPropertyElement(const QUuid& item, const QUuid& element) const
{
    return m_device ? m_device->propertyElement(item, element) : QSharedPointer<VCDPropertyElement>();
}

bool Grabber::setSinkType(const smart_ptr<FrameSink>& sink)
{
    // Refused while live, so the sink that startLive connected stays the one the stream feeds
    // until stopLive.
    if (m_live)
        return false;
    m_sink = sink;
    return true;
}

bool Grabber::startLive(bool showVideo)
{
    // Only headless capture is served: any request to show video fails.
    if (showVideo || m_live || !m_device || !m_sink)
        return false;
    const VideoFormatItem format = m_device->videoFormat();
    const FrameTypeInfo outputType(format.getFrameType(), format.getSize());
    // The sink learns the device's current frame type and size before any frame arrives, and is
    // disconnected again if the stream fails to start.
    m_sink->connect(outputType);
    // The sink is held by the stream: it cannot change until the stream stops.
    const smart_ptr<FrameSink> sink = m_sink;
    m_live = m_device->startStream([sink](const FrameTypeInfo& type, const QByteArray& bytes, qint64 stamp1,
                                          qint64 stamp2) { sink->deliver(type, bytes, stamp1, stamp2); });
    if (!m_live)
        m_sink->disconnect();
    return m_live;
}

bool Grabber::stopLive()
{
    if (!m_live)
        return false;
    m_device->stopStream();
    m_live = false;
    if (m_sink)
        m_sink->disconnect();
    return true;
}

} // namespace DShowLib
