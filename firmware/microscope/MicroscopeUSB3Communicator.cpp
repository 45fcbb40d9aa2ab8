/*
 * Reads the versions of the GQZ3 and GQZ3KAVOR microscope drivers and carries an MCS update to
 * them. askForInstalledVersion sends a fixed sequence of register commands with blocking pauses
 * between them. onCommandReceivedFromDevice tags the register-read reply and decodes version
 * replies into DeviceVersions for the updater. It also passes the erase, program and CRC replies
 * of a running update to the shared handlers. updateFirmware erases sector by sector, with
 * commands framed by FpgaFamily::frame.
 */
#include "firmware/microscope/MicroscopeUSB3Communicator.h"

#include "firmware/core/BlockingPause.h"
#include "firmware/core/ProgressMessages.h"
#include "firmware/core/RegisterFrame.h"
#include "firmware/core/RegisterVersionCode.h"
#include "firmware/files/MCSVivadoFirmwareFileManager.h"
#include "firmware/fpga/FpgaFamily.h"

namespace {

using namespace RegisterVersionCode;

constexpr char KavorVersion = 71;
// The driver's own acknowledgement ('O'), which carries nothing.
constexpr char Acknowledgement = 79;

} // namespace

MicroscopeUSB3Communicator::MicroscopeUSB3Communicator(QObject* parent)
    : AbstractFirmwareCommunicator(parent)
{
}

// Writes code, 0, 0 to ChannelRegister (0x600); askForInstalledVersion uses it with the version
// codes.
QByteArray MicroscopeUSB3Communicator::channelRegisterWrite(char code)
{
    const char data[] = { code, 0x00, 0x00 };
    return buildRegisterWriteCommand(ChannelRegister, data, int(sizeof(data)));
}

// The address goes most significant byte first, so 0x600 becomes 00 00 06 00;
// RegisterFrame::finish closes the frame with the CRC-8 table.
QByteArray MicroscopeUSB3Communicator::registerRead(quint32 address)
{
    QByteArray body;
    body.append(RegisterFrame::Start);
    body.append(RegisterFrame::ReadCode);
    body.append(char(0x10));
    body.append(char(address >> 24));
    body.append(char(address >> 16));
    body.append(char(address >> 8));
    body.append(char(address));
    return RegisterFrame::finish(body, m_crc8Table.get());
}

void MicroscopeUSB3Communicator::askForInstalledVersion(QSharedPointer<MovraDeviceInfo> device)
{
    if (!device)
        return;
    // The driver needs these pauses between register commands; they block
    // the calling thread.
    emit sendCommandToDevice(device, channelRegisterWrite(BootloaderVersion));
    BlockingPause::wait(RegisterPauseMs);
    // Set before the read goes out, with the asked uid, so the reply to this register read can be
    // recognized when it comes.
    m_awaitingRegisterReply = true;
    m_registerAskedUid = device->uid();
    emit sendCommandToDevice(device, registerRead(0));
    BlockingPause::wait(RegisterPauseMs);
    emit sendCommandToDevice(device, channelRegisterWrite(ChannelVersion));
    BlockingPause::wait(RegisterPauseMs);
    // Only the Kavor type is asked for this further value; the pause after it runs for both types.
    if (getDeviceIdentifier(device) == nsUpdater::GQZ3KAVOR)
        emit sendCommandToDevice(device, channelRegisterWrite(KavorVersion));
    BlockingPause::wait(RegisterPauseMs);
}

// Reports under the device's own identifier and uid; FirmwareUpdater keeps a report only when its
// uid is the asked device's.
void MicroscopeUSB3Communicator::reportVersions(const QSharedPointer<MovraDeviceInfo>& device,
                                                const DeviceVersions& versions)
{
    emit sendInstalledVersionToUpdater(getDeviceIdentifier(device), versions, device->uid());
}

void MicroscopeUSB3Communicator::onCommandReceivedFromDevice(QSharedPointer<MovraDeviceInfo> deviceInfo,
                                                             QByteArray data)
{
    const int type = getDeviceIdentifier(deviceInfo);
    // Acknowledgements carry nothing and are dropped, as are other device types and empty data.
    if (!deviceInfo || (type != nsUpdater::GQZ3 && type != nsUpdater::GQZ3KAVOR) || data.isEmpty()
        || data.at(0) == Acknowledgement)
        return;
    // While the register read is awaited, the first reply from the asked device that starts with 5
    // or 1 is taken as its answer. Prepending MotherboardVersion routes it to the motherboard
    // case, and clearing the flag lets later replies pass untouched.
    if (m_awaitingRegisterReply && (data.at(0) == 5 || data.at(0) == 1) && deviceInfo->uid() == m_registerAskedUid) {
        m_awaitingRegisterReply = false;
        data.prepend(MotherboardVersion);
    }
    const QString na = ProgressMessages::NotAvailable;
    // Erase, program and CRC replies drive the update only when they come from the device under
    // update while it runs; version replies are reported at any time.
    const bool fromUpdate = m_updating && m_updateDevice && m_updateDevice->uid() == deviceInfo->uid();
    switch (data.at(0)) {
    case nsFirmware::EraseFlash:
        if (fromUpdate && data.size() >= 2)
            onSectorErased(deviceInfo, data.at(1));
        break;
    case nsFirmware::ProgramFlash:
        if (fromUpdate)
            onLinesAcknowledged(deviceInfo, data);
        break;
    case nsFirmware::ReadCrc:
        if (fromUpdate)
            onCrcReceived(deviceInfo, data);
        break;
    case MotherboardVersion:
        // In a tagged reply, data[1], data[2] and data[5] are the reply's own bytes 0, 1 and 4;
        // the channel and bootloader stay not available.
        if (data.size() >= 6)
            reportVersions(deviceInfo, { versionText(data.at(1), data.at(2), data.at(5)), na, na });
        break;
    case ChannelVersion:
    case BootloaderVersion: {
        DeviceVersions versions;
        if (channelVersions(data, &versions))
            reportVersions(deviceInfo, versions);
        break;
    }
    default: break;
    }
}

bool MicroscopeUSB3Communicator::updateFirmware(QString fileName, QSharedPointer<MovraDeviceInfo> device,
                                                nsFirmware::DeviceVersions)
{
    if (!beginDirectUpdate(device, QSharedPointer<MCSVivadoFirmwareFileManager>::create(), fileName,
                           GrowingFrameReadBound))
        return false;
    // The sector count comes from the file; each erase command names m_sectorIndex, and each erase
    // reply goes to onSectorErased.
    beginSectorErase(m_fileManager->countSectors());
    emit sendMessageToProgressDialog(ProgressMessages::ErasingMcsFile);
    // The updater drops the device under update from its list, since it resets and comes back as a
    // new device.
    emit sendClearAvailableDevices();
    sendBootloaderCommand(nsFirmware::EraseFlash, device);
    return true;
}

QByteArray MicroscopeUSB3Communicator::commandPayload(char code, const QSharedPointer<MovraDeviceInfo>& device)
{
    QByteArray payload(1, code);
    switch (code) {
    // The driver tells its versions through its registers.
    case nsFirmware::ReadBootInfo: return {};
    // The sector index goes as one byte; the char conversion keeps its low 8 bits.
    case nsFirmware::EraseFlash: return payload.append(char(m_sectorIndex));
    case nsFirmware::ProgramFlash:
        // Any result other than RecordFill::Filled gives an empty payload, so no command is sent.
        if (fillGrowingFramePayload(payload) != RecordFill::Filled)
            return {};
        return payload;
    default: return AbstractFirmwareCommunicator::commandPayload(code, device);
    }
}

bool MicroscopeUSB3Communicator::sendBootloaderCommand(char code, QSharedPointer<MovraDeviceInfo> device)
{
    // A null device gives false; commands go out in the FPGA family's framing.
    return device && sendFramedCommand(code, device, FpgaFamily::frame);
}
