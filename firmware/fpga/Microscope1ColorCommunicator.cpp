/*
 * Reads versions from a one-colour microscope and feeds its erase, programming and CRC replies
 * into FpgaMicroscopeCommunicator's update steps. Replies from device types that are not
 * microscope reply types are dropped, and the rest lose their bootloader prefix before being
 * dispatched by their first byte. makeFileManager and commandArgument supply the MCS file reader
 * and the argument byte the base class uses.
 */
#include "firmware/fpga/Microscope1ColorCommunicator.h"

#include "firmware/core/ProgressMessages.h"
#include "firmware/files/MCSFirmwareFileManager.h"
#include "firmware/fpga/FpgaFamily.h"

namespace {
// A reply starting with this byte carries its version in bytes 2 to 4.
constexpr char VersionReply = 16;
} // namespace

Microscope1ColorCommunicator::Microscope1ColorCommunicator(QObject* parent)
    : FpgaMicroscopeCommunicator(parent)
{
}

void Microscope1ColorCommunicator::askForInstalledVersion(QSharedPointer<MovraDeviceInfo> device)
{
    if (!device)
        return;
    sendBootloaderCommand(nsFirmware::ReadBootInfo, device);
    // A default version is reported at once; a readable ReadBootInfo reply later reports over it.
    reportBootloaderVersion(device, ProgressMessages::DefaultBootloaderVersion);
}

void Microscope1ColorCommunicator::onCommandReceivedFromDevice(QSharedPointer<MovraDeviceInfo> deviceInfo,
                                                               QByteArray data)
{
    if (!deviceInfo || !FpgaFamily::isMicroscopeReplyType(getDeviceIdentifier(deviceInfo)))
        return;
    const QByteArray reply = removeBootloaderPrefix(deviceInfo, data);
    if (reply.isEmpty())
        return;
    // Computed once, so update replies are passed on only while this device drives the update.
    const bool update = drivesUpdate(deviceInfo);
    switch (reply.at(0)) {
    case nsFirmware::ReadBootInfo: {
        // In the bootloader the version starts at byte 2, otherwise at byte 1, and is read from
        // that byte and the next.
        const int first = isInBootloader(deviceInfo) ? 2 : 1;
        const QString version = versionText(reply, first, first + 1);
        if (!version.isEmpty())
            reportBootloaderVersion(deviceInfo, version);
        break;
    }
    case nsFirmware::EraseFlash:
        if (update)
            onMcsEraseDone(deviceInfo);
        break;
    case nsFirmware::ProgramFlash:
        if (update)
            onLinesAcknowledged(deviceInfo, reply);
        break;
    case nsFirmware::ReadCrc:
        if (update)
            onCrcReplied(deviceInfo);
        break;
    case VersionReply: {
        const QString version = versionText(reply, 2, 4);
        if (!version.isEmpty())
            emit sendInstalledVersionToUpdater(getDeviceIdentifier(deviceInfo), { version, version, version },
                                               deviceInfo->uid());
        break;
    }
    default: break;
    }
}

// A CRC reply ends the update through the ReadCrc step and then sends JumpToApplication.
void Microscope1ColorCommunicator::onCrcReplied(const QSharedPointer<MovraDeviceInfo>& device)
{
    // The device's CRC reply holds nothing to compare with the image.
    finishVerifiedUpdate(device, nsFirmware::ReadCrc, nsFirmware::JumpToApplication);
}

QSharedPointer<FirmwareFileManager> Microscope1ColorCommunicator::makeFileManager() const
{
    return QSharedPointer<MCSFirmwareFileManager>::create();
}

QByteArray Microscope1ColorCommunicator::commandArgument(char) const
{
    // Every command code gets the same single zero byte as its argument.
    return QByteArray(1, char(0x00));
}
