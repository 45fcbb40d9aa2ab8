/*
 * Updates and queries devices behind a bridge that takes each bootloader command as a control
 * command: the code, two zero bytes, a big-endian index, a big-endian returned length, then the
 * data. updateFirmware starts a direct update with an MCS Vivado file manager and sends the first
 * EraseFlash. onEraseReply then advances, repeats or finishes the sector erase and starts
 * programming, and programming and CRC replies go to the base class. After the update ends, the
 * device's JumpToApplication answer closes the file. A version request, sent to TV720 only, sets
 * m_awaitingVersionReply and m_versionAskedUid so the next matching reply is reshaped into a
 * MotherboardVersion reply.
 */
#include "firmware/fx3/CypressFX3Communicator.h"

#include "firmware/core/ProgressMessages.h"
#include "firmware/core/RegisterVersionCode.h"
#include "firmware/files/FirmwareFileManager.h"
#include "firmware/files/MCSVivadoFirmwareFileManager.h"

#include <QDebug>

namespace {

using namespace RegisterVersionCode;

// The version reply carries this at index 3 and its version from index 16.
constexpr char VersionReplyMark = 13;
constexpr int VersionReplyOffset = 16;
// The reply size for each command, written into bytes 5 and 6 of its control command.
constexpr quint16 BootInfoLength = 25;
constexpr quint16 EraseLength = 5;
constexpr quint16 ProgramLength = 4;
constexpr quint16 CrcLength = 4;
constexpr quint16 JumpLength = 2;

// The bytes the bridge returns to each command.
quint16 returnedLength(char code)
{
    switch (code) {
    case nsFirmware::ReadBootInfo: return BootInfoLength;
    case nsFirmware::EraseFlash: return EraseLength;
    case nsFirmware::ProgramFlash: return ProgramLength;
    case nsFirmware::ReadCrc: return CrcLength;
    // JumpToApplication and any code not listed get the two-byte length.
    default: return JumpLength;
    }
}

} // namespace

CypressFX3Communicator::CypressFX3Communicator(QObject* parent)
    : AbstractFirmwareCommunicator(parent)
{
}

// For EraseFlash with index 3 and length 5 the header is code, 0x00, 0x00, 0x00, 0x03, 0x00, 0x05,
// with the data after it.
QByteArray CypressFX3Communicator::controlCommand(char code, quint16 index, quint16 returnedLength,
                                                  const QByteArray& data)
{
    QByteArray command;
    command.append(code);
    command.append(char(0x00));
    command.append(char(0x00));
    command.append(char(index >> 8));
    command.append(char(index & 0xFF));
    command.append(char(returnedLength >> 8));
    command.append(char(returnedLength & 0xFF));
    command.append(data);
    return command;
}

void CypressFX3Communicator::askForInstalledVersion(QSharedPointer<MovraDeviceInfo> device)
{
    // Only a TV720 is asked; any other type gets no request.
    if (getDeviceIdentifier(device) != nsUpdater::TV720)
        return;
    m_awaitingVersionReply = true;
    // The asking device's uid is kept so that only its reply ends the wait.
    m_versionAskedUid = device->uid();
    QByteArray command = buildRegisterReadCommand(0x00, 0x01, 0x02);
    // The register read is padded with zero bytes up to VersionCommandSize.
    command.append(QByteArray(VersionCommandSize - command.size(), '\0'));
    emit sendCommandToDevice(device, command);
}

void CypressFX3Communicator::report(const QSharedPointer<MovraDeviceInfo>& device, const DeviceVersions& versions)
{
    emit sendInstalledVersionToUpdater(getDeviceIdentifier(device), versions, device->uid());
}

void CypressFX3Communicator::onCommandReceivedFromDevice(QSharedPointer<MovraDeviceInfo> deviceInfo, QByteArray data)
{
    const int type = getDeviceIdentifier(deviceInfo);
    // Only the three bridge device types are handled, and empty replies are dropped.
    if (!deviceInfo || (type != nsUpdater::GQZ3 && type != nsUpdater::GQZ3KAVOR && type != nsUpdater::TV720)
        || data.isEmpty())
        return;
    // While a version reply is awaited, every other reply from these devices is dropped, update
    // replies included. The reply that ends the wait must be longer than 16 bytes, have 13 at byte
    // 3 and come from the asked uid.
    if (m_awaitingVersionReply) {
        if (data.size() <= VersionReplyOffset || data.at(3) != VersionReplyMark
            || deviceInfo->uid() != m_versionAskedUid)
            return;
        m_awaitingVersionReply = false;
        // The version bytes are moved behind a MotherboardVersion code: old bytes 16 and 17 become
        // bytes 1 and 2.
        data = QByteArray(1, MotherboardVersion) + data.mid(VersionReplyOffset);
    }
    const QString na = ProgressMessages::NotAvailable;
    // Update replies count only during this update and from its device.
    const bool fromUpdateDevice = m_updateDevice && m_updateDevice->uid() == deviceInfo->uid();
    const bool fromUpdate = m_updating && fromUpdateDevice;
    switch (data.at(0)) {
    case nsFirmware::ReadBootInfo:
        if (data.size() >= 3)
            report(deviceInfo, { na, na, versionText(data.at(1), data.at(2)) });
        break;
    case nsFirmware::EraseFlash:
        if (fromUpdate && data.size() >= 2)
            onEraseReply(deviceInfo, data.at(1));
        break;
    case nsFirmware::ProgramFlash:
        if (fromUpdate)
            onLinesAcknowledged(deviceInfo, data);
        break;
    case nsFirmware::ReadCrc:
        // A reply too short to read leaves the deadline running.
        if (fromUpdate)
            onCrcReceived(deviceInfo, data);
        break;
    case nsFirmware::JumpToApplication:
        // The update ended as the jump went out; its answer closes the file.
        if (fromUpdateDevice && !m_updating)
            finishFirmwareFile();
        break;
    case MotherboardVersion:
        if (data.size() >= 3)
            report(deviceInfo, { versionText(data.at(2), data.at(1)), na, na });
        break;
    case ChannelVersion:
    case BootloaderVersion: {
        DeviceVersions versions;
        // A reported set is sent only when channelVersions manages to read one.
        if (channelVersions(data, &versions))
            report(deviceInfo, versions);
        break;
    }
    default: break;
    }
}

void CypressFX3Communicator::onEraseReply(const QSharedPointer<MovraDeviceInfo>& device, char status)
{
    // The reply is marked as read before anything else, so the wait for it ends even when this
    // reply is ignored.
    replyRead(nsFirmware::EraseFlash);
    // With a count of 3, successful replies move the index to 1, 2 and then 3. The reply that
    // arrives after the index reached 3 ends the erase, whatever its status.
    if (m_sectorIndex == m_sectorCount) {
        // A repeated final reply must not start programming twice.
        if (m_eraseDone)
            return;
        m_eraseDone = true;
        // The index and count are cleared so later commands send index 0.
        m_sectorIndex = 0;
        m_sectorCount = 0;
        emit sendDeviceResponseToUpdater(nsFirmware::EraseFlash, nsFirmware::InProgress, 15);
        emit sendMessageToProgressDialog(ProgressMessages::ErasingMcsFileDone);
        emit sendMessageToProgressDialog(programmingLine());
        if (!sendBootloaderCommand(nsFirmware::ProgramFlash, device))
            fail(nsFirmware::ProgramFlash);
        return;
    }
    if (m_eraseDone)
        return;
    // A failed erase repeats the same sector, but only so often.
    if (status == 0) {
        ++m_sectorIndex;
        m_eraseFailures = 0;
    } else if (++m_eraseFailures > m_maxEraseRetries) {
        qInfo() << "FX3 sector" << m_sectorIndex << "failed its erase" << m_eraseFailures << "times";
        emit sendMessageToProgressDialog(ProgressMessages::EraseFailed);
        fail(nsFirmware::EraseFlash);
        return;
    }
    // A progress of -1 is reported between the first and last sector.
    emit sendDeviceResponseToUpdater(nsFirmware::EraseFlash, nsFirmware::InProgress, -1);
    emit sendMessageToProgressDialog(ProgressMessages::ErasingMcsFileSector.arg(m_sectorIndex).arg(m_sectorCount));
    sendBootloaderCommand(nsFirmware::EraseFlash, device);
}

QByteArray CypressFX3Communicator::commandPayload(char code, const QSharedPointer<MovraDeviceInfo>&)
{
    // The code, then the control command's data; the erase's sector goes in
    // its index.
    QByteArray payload(1, code);
    switch (code) {
    case nsFirmware::ReadBootInfo: return payload.append("\x01\xAB\x88\x55", 4);
    case nsFirmware::EraseFlash:
    case nsFirmware::JumpToApplication: return payload;
    case nsFirmware::ProgramFlash: {
        // Records back to back, only while they fit the bridge's buffer.
        const auto fits = [](const QByteArray& candidate) { return candidate.size() - 1 <= ProgramBufferSize; };
        if (fillProgramPayload(payload, MaxProgramRecords, FirmwareFileManager::LineBufferSize, fits)
            != RecordFill::Filled)
            return {};
        return payload;
    }
    case nsFirmware::ReadCrc: {
        // The request, its own code first, and its CRC-16.
        const QByteArray request = crcRequestPayload(code);
        if (request.isEmpty())
            return {};
        const quint16 crc = FirmwareFileManager::calculateCRC(request.constData(), int(request.size()));
        // The CRC goes low byte first: 0x1234 is appended as 0x34 then 0x12.
        return payload + request + char(crc & 0xFF) + char(crc >> 8);
    }
    default: return {};
    }
}

bool CypressFX3Communicator::sendBootloaderCommand(char code, QSharedPointer<MovraDeviceInfo> device)
{
    if (!device)
        return false;
    const QByteArray payload = commandPayload(code, device);
    if (payload.isEmpty())
        return false;
    // Only an erase sends its sector, as the low 16 bits of the index; every other command sends
    // 0.
    const quint16 index = code == nsFirmware::EraseFlash ? quint16(m_sectorIndex & 0xFFFF) : 0;
    // The code is dropped from the payload because the control command already starts with it.
    emit sendCtrlCmdToDevice(device, controlCommand(code, index, returnedLength(code), payload.mid(1)));
    // The wait for the reply starts only after the command has been emitted.
    awaitReplyTo(code);
    return true;
}

bool CypressFX3Communicator::updateFirmware(QString fileName, QSharedPointer<MovraDeviceInfo> device,
                                            nsFirmware::DeviceVersions)
{
    // A direct update that cannot begin leaves the device untouched and returns false.
    if (!beginDirectUpdate(device, QSharedPointer<MCSVivadoFirmwareFileManager>::create(), fileName,
                           FirmwareFileManager::LineBufferSize))
        return false;
    beginSectorErase(m_fileManager->countSectors());
    // No progress text is emitted before the first erase; its replies drive onEraseReply from
    // here.
    sendBootloaderCommand(nsFirmware::EraseFlash, device);
    return true;
}

// Reports the given step as Error with a progress of -1.
void CypressFX3Communicator::fail(char code)
{
    // The report ends the update.
    emit sendDeviceResponseToUpdater(code, nsFirmware::Error, -1);
}
