/*
 * Updates a console's channel boards from MCS files and reads back their bootloader versions, on
 * top of AbstractFirmwareCommunicator's shared update steps. updateFirmware checks the file name,
 * starts a direct update with an MCS Vivado file manager and growing frames, sets up the sector
 * erase and sends the first EraseFlash. commandPayload builds each command's bytes and starts
 * retry timers; sendBootloaderCommand frames them with FpgaFamily::frame. Replies come back
 * through onCommandReceivedFromDevice, which passes erase, programming and CRC replies on only
 * while drivesUpdate accepts their device.
 */
#include "firmware/fpga/ConsoleChannelCommunicator.h"

#include "firmware/core/ProgressMessages.h"
#include "firmware/files/MCSVivadoFirmwareFileManager.h"
#include "firmware/fpga/FpgaFamily.h"

namespace {
constexpr char ConsoleCode23 = 23;
// A reply starting with this byte carries its version in bytes 2 and 3.
constexpr char VersionReply = 16;
} // namespace

ConsoleChannelCommunicator::ConsoleChannelCommunicator(QObject* parent)
    : AbstractFirmwareCommunicator(parent)
{
}

bool ConsoleChannelCommunicator::takesFile(const QString& name)
{
    return name.endsWith(QLatin1String(".mcs"), Qt::CaseInsensitive);
}

bool ConsoleChannelCommunicator::updateFirmware(QString fileName, QSharedPointer<MovraDeviceInfo> device,
                                                nsFirmware::DeviceVersions)
{
    // A null device is refused before anything is sent or emitted.
    if (!device)
        return false;
    // Only an MCS file can go to the channel boards: anything else is a
    // refused file, never an update that seems to start and then hangs.
    if (!takesFile(fileName))
        return refuseFirmwareFile(tr("Only an MCS file (.mcs) can be programmed into the console's channels"));
    // When the direct update cannot begin, nothing is erased and false is returned.
    if (!beginDirectUpdate(device, QSharedPointer<MCSVivadoFirmwareFileManager>::create(), fileName,
                           GrowingFrameReadBound))
        return false;
    // The erase is sized from the file's sector count, and the sector byte of each erase comes
    // from m_sectorIndex in commandPayload.
    beginSectorErase(m_fileManager->countSectors());
    emit sendDeviceResponseToUpdater(nsFirmware::EraseFlash, nsFirmware::InProgress, 0);
    emit sendMessageToProgressDialog(ProgressMessages::ErasingMcsFile);
    sendBootloaderCommand(nsFirmware::EraseFlash, device);
    return true;
}

bool ConsoleChannelCommunicator::sendBootloaderCommand(char code, QSharedPointer<MovraDeviceInfo> device)
{
    return device && sendFramedCommand(code, device, FpgaFamily::frame);
}

QByteArray ConsoleChannelCommunicator::commandPayload(char code, const QSharedPointer<MovraDeviceInfo>& device)
{
    // Only the low byte of the sector index fits the packet: sector 300 is sent as 300 & 0xFF =
    // 44.
    const char sector = char(m_sectorIndex & 0xFF);
    QByteArray payload(1, code);
    switch (code) {
    // The command with code 23 carries a single zero byte after its code.
    case ConsoleCode23: return payload.append(char(0x00));
    case nsFirmware::EraseFlash:
        // An erase whose reply is lost is sent again like a programming
        // packet; erasing a sector twice is harmless, waiting forever is not.
        if (m_updating)
            startRetryTimer(device, code);
        return payload.append(sector).append(char(0x00));
    case nsFirmware::JumpToApplication: return payload.append(sector).append(char(0x00));
    case nsFirmware::ProgramFlash:
        startRetryTimer(device, code);
        // Any fill result other than Filled yields an empty payload.
        if (fillGrowingFramePayload(payload) != RecordFill::Filled)
            return {};
        return payload;
    default: return AbstractFirmwareCommunicator::commandPayload(code, device);
    }
}

void ConsoleChannelCommunicator::askForInstalledVersion(QSharedPointer<MovraDeviceInfo> device)
{
    if (!device)
        return;
    sendBootloaderCommand(nsFirmware::ReadBootInfo, device);
    // A default version goes out at once; the device's ReadBootInfo reply, if readable, reports
    // again.
    reportBootloaderVersion(device, ProgressMessages::DefaultBootloaderVersion);
}

bool ConsoleChannelCommunicator::drivesUpdate(const QSharedPointer<MovraDeviceInfo>& device) const
{
    // Dereferences device, so callers must pass a non-null one; an update with no recorded device
    // accepts replies from any device.
    return m_updating && (!m_updateDevice || m_updateDevice->uid() == device->uid());
}

void ConsoleChannelCommunicator::onCommandReceivedFromDevice(QSharedPointer<MovraDeviceInfo> deviceInfo,
                                                             QByteArray data)
{
    if (!deviceInfo)
        return;
    // Replies the console preparation turns into nothing are ignored.
    const QByteArray reply = FpgaFamily::prepareConsoleReply(deviceInfo, data);
    if (reply.isEmpty())
        return;
    switch (reply.at(0)) {
    case nsFirmware::ReadBootInfo: {
        // The version starts at byte 1 when the device has a bootloader release and at byte 2
        // otherwise, and is read from that byte and the next.
        const int first = hasBootloaderRelease(deviceInfo) ? 1 : 2;
        const QString version = versionText(reply, first, first + 1);
        if (!version.isEmpty())
            reportBootloaderVersion(deviceInfo, version);
        break;
    }
    case nsFirmware::EraseFlash:
        // The erase status sits in byte 1, so a one-byte erase reply is dropped.
        if (drivesUpdate(deviceInfo) && reply.size() > 1)
            onSectorErased(deviceInfo, reply.at(1));
        break;
    case nsFirmware::ProgramFlash:
        if (drivesUpdate(deviceInfo))
            onLinesAcknowledged(deviceInfo, reply);
        break;
    case nsFirmware::ReadCrc:
        if (drivesUpdate(deviceInfo))
            onCrcReceived(deviceInfo, reply);
        break;
    case VersionReply: {
        const QString version = versionText(reply, 2, 3);
        if (!version.isEmpty())
            reportBootloaderVersion(deviceInfo, version);
        break;
    }
    default: break;
    }
}

void ConsoleChannelCommunicator::reportBootloaderVersion(const QSharedPointer<MovraDeviceInfo>& device,
                                                         const QString& version)
{
    const QString na = ProgressMessages::NotAvailable;
    // Only the third slot carries the version; the other two hold NotAvailable.
    emit sendInstalledVersionToUpdater(getDeviceIdentifier(device), { na, na, version }, device->uid());
}
