/*
 * Manages the cameras reached through DShowLib on a communication thread. It keeps one
 * TISCameraHandler per camera record, sends incoming commands to the matching handler, and
 * re-emits each handler's reports to the communicator's own listeners. Records enter through
 * onDeviceInserted and leave through onDeviceRemoved, and both key the handler map by the camera
 * record itself. The library is initialised when the thread starts, before the grabber is created,
 * and released when the thread stops, after the grabber and the handlers' acquisitions have been
 * stopped. Commands and reports for a record without a handler are dropped with no reply.
 */
#include "device/camera/TISCameraCommunicator.h"

#include "device/camera/TISCameraGrabber.h"
#include "device/camera/library/CameraLibrary.h"

TISCameraCommunicator::TISCameraCommunicator(QObject* parent)
    : AbstractCommunicator(parent)
{
    // Registers the types carried by the handler and communicator signals so they can travel
    // through queued connections between threads.
    qRegisterMetaType<QList<QSize>>();
    qRegisterMetaType<QList<float>>();
    qRegisterMetaType<std::pair<int, int>>();
    // Registered under the name "int64_t" so that signals declaring the typedef by name resolve to
    // the same metatype.
    qRegisterMetaType<int64_t>("int64_t");
    qRegisterMetaType<DShowLib::smart_ptr<DShowLib::FrameQueueBuffer>>();
    qRegisterMetaType<QSharedPointer<TISCameraImage>>();
}

// Handlers still here close their cameras as they go.
TISCameraCommunicator::~TISCameraCommunicator() = default;

void TISCameraCommunicator::onCommunicationThreadStarted()
{
    // Initialisation comes first, so the grabber started on the next line runs against an
    // initialised library.
    DShowLib::InitLibrary(0);
    startGrabber(QSharedPointer<TISCameraGrabber>::create());
}

void TISCameraCommunicator::onCommunicationThreadStopped()
{
    // A look at the cameras in progress would otherwise hold the grabber's
    // thread, and so the program's end, until the cameras had time to answer.
    if (auto* cameras = qobject_cast<TISCameraGrabber*>(grabber().data()))
        cameras->stopLooking();
    // The grabber stops before the acquisitions are stopped and before the library is released.
    stopGrabber();
    // Nothing would take a frame once the thread has ended; the handlers
    // stay, their cameras open, until the communicator goes.
    for (const QSharedPointer<TISCameraHandler>& handler : qAsConst(m_handlers))
        handler->stopAcquisition();
    DShowLib::ExitLibrary();
}

QSharedPointer<TISCameraHandler>
TISCameraCommunicator::handlerOf(const QSharedPointer<MovraDeviceInfo>& deviceInfo) const
{
    // The cast yields null for records that are not MovraCameraInfo, which gives an empty handler.
    // The map is keyed by the shared pointer, so a lookup matches only the same record object, not
    // an equal-looking copy.
    const auto camera = qSharedPointerDynamicCast<MovraCameraInfo>(deviceInfo);
    return camera ? m_handlers.value(camera) : QSharedPointer<TISCameraHandler>();
}

bool TISCameraCommunicator::isKnown(const QSharedPointer<MovraDeviceInfo>& deviceInfo) const
{
    // A record counts as known exactly while it has a handler in the map.
    return !handlerOf(deviceInfo).isNull();
}

// Wires or unwires each report signal of one handler to the matching forwarding slot of this
// communicator.
void TISCameraCommunicator::connectHandler(TISCameraHandler* handler, bool connecting)
{
    using H = TISCameraHandler;
    using C = TISCameraCommunicator;
    if (!connecting) {
        // Removes every connection from this handler to this communicator, not only the twelve
        // made below.
        disconnect(handler, nullptr, this, nullptr);
        return;
    }
    connect(handler, &H::sendConnectionChanged, this, &C::onConnectionChanged);
    connect(handler, &H::sendAvailableResolutionToController, this, &C::onAvailableResolutionsReceived);
    connect(handler, &H::sendAvailableFPSToController, this, &C::onAvailableFPSReceived);
    connect(handler, &H::sendAvailableGainRangeToController, this, &C::onAvailableGainRangeReceived);
    connect(handler, &H::sendExposureToController, this, &C::onExposureReceived);
    connect(handler, &H::sendGainToController, this, &C::onGainReceived);
    connect(handler, &H::sendIsExternalTriggerToController, this, &C::onIsExternalTriggerReceived);
    connect(handler, &H::sendFlipValuesToController, this, &C::onFlipValuesReceived);
    connect(handler, &H::sendWhiteBalanceValuesToController, this, &C::onWhiteBalanceValuesReceived);
    connect(handler, &H::sendNewImageReceivedToController, this, &C::onImageReceived);
    connect(handler, &H::sendStartStopConfirmationToController, this, &C::onStartStopConfirmationReceived);
    connect(handler, &H::sendReferenceTimeToController, this, &C::onReferenceTimeReceived);
}

void TISCameraCommunicator::onDeviceInserted(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    const auto camera = qSharedPointerDynamicCast<MovraCameraInfo>(deviceInfo);
    // Non-camera records and a second insert of the same record are ignored. An existing handler
    // is therefore never replaced, and sendDeviceInserted is not emitted twice.
    if (!camera || m_handlers.contains(camera))
        return;
    auto handler = QSharedPointer<TISCameraHandler>::create(deviceInfo);
    // Signals are connected before the handler is stored and announced, so no report from it is
    // missed once listeners learn of the device.
    connectHandler(handler.data(), true);
    m_handlers.insert(camera, handler);
    // Emitted after insertion, so a listener that reacts at once by sending a command finds the
    // handler through handlerOf.
    emit sendDeviceInserted(deviceInfo);
}

void TISCameraCommunicator::onDeviceRemoved(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    const auto camera = qSharedPointerDynamicCast<MovraCameraInfo>(deviceInfo);
    // A record that was never inserted returns here without emitting anything.
    if (!camera || !m_handlers.contains(camera))
        return;
    const QSharedPointer<TISCameraHandler> handler = m_handlers.take(camera);
    // Disconnected before the handler is released, so signals it sends while closing are not
    // forwarded.
    connectHandler(handler.data(), false);
    // Emitted after the handler has left the map, so the forwarding slots already treat the record
    // as unknown.
    emit sendDeviceRemoved(deviceInfo);
    // The handler goes here and closes its camera, unreported.
}

void TISCameraCommunicator::onOpenDeviceReceived(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    // Open and close for an unknown record do nothing and report nothing.
    if (const auto handler = handlerOf(deviceInfo))
        handler->open();
}

void TISCameraCommunicator::onCloseDeviceReceived(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->close();
}

// Cameras take no byte commands.
void TISCameraCommunicator::onSendCommandToDeviceReceived(QSharedPointer<MovraDeviceInfo>, QByteArray)
{
}

// Each report slot from here on passes its arguments on unchanged, but only while the record still
// has a handler; a report that arrives after removal is dropped.
void TISCameraCommunicator::onConnectionChanged(QSharedPointer<MovraDeviceInfo> deviceInfo, bool isOpened)
{
    if (isKnown(deviceInfo))
        emit sendConnectionChanged(deviceInfo, isOpened);
}

void TISCameraCommunicator::onAvailableResolutionsReceived(QSharedPointer<MovraDeviceInfo> deviceInfo,
                                                           QList<QSize> resolutions)
{
    if (isKnown(deviceInfo))
        emit sendAvailableResolutionsReceivedFromDevice(deviceInfo, resolutions);
}

void TISCameraCommunicator::onAvailableFPSReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, QList<float> fpsList)
{
    if (isKnown(deviceInfo))
        emit sendAvailableFPSReceivedFromDevice(deviceInfo, fpsList);
}

void TISCameraCommunicator::onAvailableGainRangeReceived(QSharedPointer<MovraDeviceInfo> deviceInfo,
                                                         std::pair<int, int> gainRange)
{
    if (isKnown(deviceInfo))
        emit sendAvailableGainRangeReceivedFromDevice(deviceInfo, gainRange);
}

void TISCameraCommunicator::onExposureReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, double exposure)
{
    if (isKnown(deviceInfo))
        emit sendExposureReceivedFromDevice(deviceInfo, exposure);
}

void TISCameraCommunicator::onGainReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, double gain)
{
    if (isKnown(deviceInfo))
        emit sendGainReceivedFromDevice(deviceInfo, gain);
}

void TISCameraCommunicator::onIsExternalTriggerReceived(QSharedPointer<MovraDeviceInfo> deviceInfo,
                                                        bool isExternalTrigger)
{
    if (isKnown(deviceInfo))
        emit sendIsExternalTriggerReceivedFromDevice(deviceInfo, isExternalTrigger);
}

void TISCameraCommunicator::onFlipValuesReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, bool isFlippedH,
                                                 bool isFlippedV)
{
    if (isKnown(deviceInfo))
        emit sendFlipValuesReceivedFromDevice(deviceInfo, isFlippedH, isFlippedV);
}

void TISCameraCommunicator::onWhiteBalanceValuesReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, int red, int green,
                                                         int blue)
{
    if (isKnown(deviceInfo))
        emit sendWhiteBalanceValuesReceivedFromDevice(deviceInfo, red, green, blue);
}

// The image travels as a shared pointer, so forwarding hands on the same image object.
void TISCameraCommunicator::onImageReceived(QSharedPointer<MovraDeviceInfo> deviceInfo,
                                            QSharedPointer<TISCameraImage> image)
{
    if (isKnown(deviceInfo))
        emit sendImageReceivedFromDevice(deviceInfo, image);
}

void TISCameraCommunicator::onStartStopConfirmationReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, bool isStarted)
{
    if (isKnown(deviceInfo))
        emit sendStartStopConfirmationReceivedFromDevice(deviceInfo, isStarted);
}

void TISCameraCommunicator::onReferenceTimeReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, int64_t referenceTime)
{
    if (isKnown(deviceInfo))
        emit sendReferenceTimeReceivedFromDevice(deviceInfo, referenceTime);
}

// Each command slot from here on looks up the handler and calls the one matching handler method; a
// record without a handler gets no call and no error.
void TISCameraCommunicator::onSnapImageReceived(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->snapImage();
}

void TISCameraCommunicator::onStartStopReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, bool isStarted)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->startStop(isStarted);
}

// A reset for a new gated acquisition maps to the handler's sinkRestarted.
void TISCameraCommunicator::onResetForNewGatedAcquistionReceived(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->sinkRestarted();
}

void TISCameraCommunicator::onAskForAvailableResolutionsReceived(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->askForAvailableResolutions();
}

void TISCameraCommunicator::onAskForAvailableGainRangeReceived(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->askForAvailableGainRange();
}

// The communicator does not check the size against the resolutions reported earlier.
void TISCameraCommunicator::onResolutionChangedReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, QSize resolution)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setResolution(resolution);
}

void TISCameraCommunicator::onFPSChangedReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, float fps)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setFrameRate(fps);
}

void TISCameraCommunicator::onAskForCurrentExposureReceived(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->askForCurrentExposure();
}

void TISCameraCommunicator::onAskForCurrentGainReceived(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->askForCurrentGain();
}

void TISCameraCommunicator::onAskForCurrentTriggerModeReceived(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->askForCurrentTriggerMode();
}

void TISCameraCommunicator::onAskForCurrentFlipValuesReceived(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->askForCurrentFlipValues();
}

void TISCameraCommunicator::onAskForCurrentWhiteBalanceValuesReceived(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->askForCurrentWhiteBalanceValues();
}

void TISCameraCommunicator::onTriggerModeChangedReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, bool isExternal)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setExternalTrigger(isExternal);
}

void TISCameraCommunicator::onFlipHorizontallyToggledReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, bool toggled)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setFlipHorizontally(toggled);
}

void TISCameraCommunicator::onFlipVerticallyToggledReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, bool toggled)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setFlipVertically(toggled);
}

void TISCameraCommunicator::onAutoCenterToggledReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, bool toggled)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setAutoCenter(toggled);
}

// Offsets are passed on as given, with no range check here.
void TISCameraCommunicator::onXOffsetChangedReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, int offset)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setXOffset(offset);
}

void TISCameraCommunicator::onYOffsetChangedReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, int offset)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setYOffset(offset);
}

void TISCameraCommunicator::onAutoExposureToggledReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, bool toggled)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setAutoExposure(toggled);
}

void TISCameraCommunicator::onAutoGainToggledReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, bool toggled)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setAutoGain(toggled);
}

void TISCameraCommunicator::onExposureChangedReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, double exposure)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setExposure(exposure);
}

void TISCameraCommunicator::onGainChangedReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, double gain)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setGain(gain);
}

void TISCameraCommunicator::onWhiteBalanceToggledReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, bool toggled)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setWhiteBalanceAuto(toggled);
}

// The three colour values are passed on as given, with no range check here.
void TISCameraCommunicator::onWhiteBalanceManuallyReceived(QSharedPointer<MovraDeviceInfo> deviceInfo, int red,
                                                           int green, int blue)
{
    if (const auto handler = handlerOf(deviceInfo))
        handler->setWhiteBalanceManually(red, green, blue);
}
