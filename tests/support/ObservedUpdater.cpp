/*
 * Overrides the updater's two communicator factories. The version-query factory can give TV720
 * devices a `SilentCommunicator`, whose methods do nothing and report false. The update factory
 * takes each communicator from the base class, applies the test's timing, and writes down the
 * type, class name and pointer of each one, including when none was made.
 */
#include "tests/support/ObservedUpdater.h"

SilentCommunicator::SilentCommunicator(QObject* parent)
    : AbstractFirmwareCommunicator(parent)
{
}

bool SilentCommunicator::updateFirmware(QString, QSharedPointer<MovraDeviceInfo>, nsFirmware::DeviceVersions)
{
    return false;
}

bool SilentCommunicator::sendBootloaderCommand(char, QSharedPointer<MovraDeviceInfo>)
{
    return false;
}

void SilentCommunicator::askForInstalledVersion(QSharedPointer<MovraDeviceInfo>)
{
}

void SilentCommunicator::onCommandReceivedFromDevice(QSharedPointer<MovraDeviceInfo>, QByteArray)
{
}

AbstractFirmwareCommunicator*
ObservedUpdater::createVersionQueryCommunicator(int deviceType, const QSharedPointer<MovraDeviceInfo>& device)
{
    if (silentTV720 && deviceType == nsUpdater::DeviceIdentifier::TV720)
        return new SilentCommunicator();
    return FirmwareUpdater::createVersionQueryCommunicator(deviceType, device);
}

AbstractFirmwareCommunicator* ObservedUpdater::createUpdateCommunicator(int deviceType,
                                                                        const QSharedPointer<MovraDeviceInfo>& device,
                                                                        bool motherboardPhase)
{
    AbstractFirmwareCommunicator* made =
        FirmwareUpdater::createUpdateCommunicator(deviceType, device, motherboardPhase);
    // Timing changes only when a communicator was made and the test set a positive value. The
    // retry count stays `MaxRetries`.
    if (made && retryIntervalMs > 0)
        made->setRetryTiming(retryIntervalMs, AbstractFirmwareCommunicator::MaxRetries);
    if (made && reconnectDelayMs > 0)
        made->setReconnectDelayOverride(reconnectDelayMs);
    // Entries are appended even when nothing was made, so index i of all three lists describes the
    // same call.
    updateTypes.append(deviceType);
    updateCommunicators.append(made ? QString::fromLatin1(made->metaObject()->className()) : QStringLiteral("none"));
    // The `QPointer` turns null once the communicator is deleted.
    madeForUpdates.append(made);
    return made;
}
