/*
 * Updates the channel of the GQZ3 and GQZ3KAVOR microscope drivers from a HEX file, with each
 * command wrapped as a register write to ChannelRegister. updateFirmware opens the file. When a
 * channel version was read, it first sends the enter-bootloader write, then the erase. From there
 * each reply in onCommandReceivedFromDevice sends the next step: the erase reply starts
 * programming, the program packets follow, then the CRC read and the jump to the application.
 * commandPayload builds each command's payload, and recordsPayload packs the file's records into
 * one program packet. Replies from other devices, or while no update runs, are dropped.
 */
#include "firmware/microscope/MicroscopeUSB3ChannelCommunicator.h"

#include "firmware/core/BlockingPause.h"
#include "firmware/core/ProgressMessages.h"
#include "firmware/core/RegisterFrame.h"
#include "firmware/core/RegisterVersionCode.h"
#include "firmware/files/HEXFirmwareFileManager.h"

namespace {

// The record may hold the fixed English text or its translation, so both count as a channel that
// gave no version.
bool isNotAvailable(const QString& version)
{
    return version == ProgressMessages::NotAvailable
           || version == ProgressMessages::translated(ProgressMessages::NotAvailable);
}

} // namespace

MicroscopeUSB3ChannelCommunicator::MicroscopeUSB3ChannelCommunicator(QObject* parent)
    : AbstractFirmwareCommunicator(parent)
{
}

// Gives the f byte of a program packet for n record bytes. Counts up to SmallPacketSize - 1 get
// the fixed small size. Larger counts round n + 1 up to a multiple of 8, so 37 bytes past that
// bound give (37 + 1 + 7) / 8 * 8 = 40. Either way f is at least n + 1.
int MicroscopeUSB3ChannelCommunicator::packetSize(int recordBytes)
{
    if (recordBytes <= SmallPacketSize - 1)
        return SmallPacketSize;
    // The code, 0x00, f and n come before the records: n + 4 bytes in a
    // payload of f + 3.
    return (recordBytes + 1 + 7) / 8 * 8;
}

// This family asks for nothing here; version replies are only forwarded while an update runs.
void MicroscopeUSB3ChannelCommunicator::askForInstalledVersion(QSharedPointer<MovraDeviceInfo>)
{
}

bool MicroscopeUSB3ChannelCommunicator::updateFirmware(QString fileName, QSharedPointer<MovraDeviceInfo> device,
                                                       nsFirmware::DeviceVersions versions)
{
    // When beginDirectUpdate does not accept the device and file, nothing is sent and false goes
    // back to startUpdate, which then reads fileRefusal().
    if (!beginDirectUpdate(device, QSharedPointer<HEXFirmwareFileManager>::create(), fileName, RecordReadBound))
        return false;
    emit sendMessageToProgressDialog(ProgressMessages::ErasingHexFile);
    // A known channel version means the channel must first be sent to its bootloader; with no
    // version the update goes straight to the erase.
    if (!isNotAvailable(versions.channelVersion)) {
        sendApplicationCommand(nsFirmware::ChannelEnterBootloader, device);
        // Blocks the GUI thread, as the channel needs.
        BlockingPause::wait(EnterBootloaderWaitMs);
    }
    // The rest of the update is driven by replies: the erase reply starts programming in
    // onCommandReceivedFromDevice.
    sendBootloaderCommand(nsFirmware::ChannelEraseFlash, device);
    return true;
}

// An empty result means no frame could be built, which emitChannelWrite turns into false.
QByteArray MicroscopeUSB3ChannelCommunicator::channelWrite(const QByteArray& payload)
{
    return buildRegisterWriteCommand(ChannelRegister, payload.constData(), int(payload.size()));
}

bool MicroscopeUSB3ChannelCommunicator::emitChannelWrite(const QSharedPointer<MovraDeviceInfo>& device,
                                                         const QByteArray& payload)
{
    const QByteArray frame = channelWrite(payload);
    if (frame.isEmpty())
        return false;
    emit sendCommandToDevice(device, frame);
    return true;
}

// Only the enter-bootloader code is sent, as a fixed three-byte payload; any other code or a null
// device sends nothing.
void MicroscopeUSB3ChannelCommunicator::sendApplicationCommand(char code, QSharedPointer<MovraDeviceInfo> device)
{
    if (code != nsFirmware::ChannelEnterBootloader || !device)
        return;
    emitChannelWrite(device, QByteArray("\x1C\x00\x00", 3));
}

// Packs the next run of records into one program payload: code, zero, f, n, then the n record
// bytes, zero-filled up to f + 3 bytes. Returns false with no file manager, a failed rewind, no
// records left, or a payload longer than one register write can carry.
bool MicroscopeUSB3ChannelCommunicator::recordsPayload(QByteArray& payload)
{
    if (!m_fileManager)
        return false;
    // One-shot: the first packet after the flag is set reads from the file's start again.
    if (m_rewindBeforeRead) {
        m_rewindBeforeRead = false;
        if (!m_fileManager->rewind())
            return false;
    }
    QByteArray records;
    QByteArray record(RecordReadBound / 2 + 1, '\0');
    // Reads at most MaxRecords records. It stops at a read of 0 or once the last record's length
    // plus the bytes gathered so far reaches RecordStopSum.
    for (int count = 0; count < MaxRecords; ++count) {
        const int e = m_fileManager->readNextRecord(reinterpret_cast<uchar*>(record.data()), RecordReadBound);
        records.append(record.constData(), e);
        if (e == 0 || e + records.size() >= RecordStopSum)
            break;
    }
    if (records.isEmpty())
        return false;
    // Example: 40 gathered bytes past the small bound give f = (40 + 1 + 7) / 8 * 8 = 48, which
    // makes a 51-byte payload with the records at indexes 4 to 43.
    const int f = packetSize(int(records.size()));
    payload = QByteArray(f + 3, '\0');
    payload[0] = nsFirmware::ChannelProgramFlash;
    payload[2] = char(f);
    payload[3] = char(records.size());
    payload.replace(4, records.size(), records);
    return payload.size() <= RegisterFrame::MaxWriteDataLength;
}

// Read-boot-info, erase, jump and ChannelCommand30 take three bytes, and ChannelCommand29 takes
// eleven, each zero-filled with the code in byte 0. An empty result means the command cannot be
// sent.
QByteArray MicroscopeUSB3ChannelCommunicator::commandPayload(char code, const QSharedPointer<MovraDeviceInfo>&)
{
    // The channel takes none of the plain codes.
    QByteArray payload;
    switch (code) {
    case nsFirmware::ChannelReadBootInfo:
    case nsFirmware::ChannelEraseFlash:
    case nsFirmware::ChannelJumpToApplication:
    case nsFirmware::ChannelCommand30: payload = QByteArray(3, '\0'); break;
    case nsFirmware::ChannelProgramFlash:
        if (!recordsPayload(payload))
            return {};
        break;
    case nsFirmware::ChannelReadCrc: {
        payload = crcRequestPayload(code);
        if (payload.isEmpty())
            return {};
        payload.chop(2); // start and length only: the channel computes no CRC to compare here
        // Two zero bytes after the code move the start and length to begin at byte 3.
        payload.insert(1, QByteArray(2, '\0'));
        break;
    }
    case nsFirmware::ChannelCommand29: payload = QByteArray(11, '\0'); break;
    default: return {};
    }
    payload[0] = code;
    return payload;
}

// A null device sends nothing and gives false; otherwise the command goes out through
// sendFramedCommand with channelWrite as its framing.
bool MicroscopeUSB3ChannelCommunicator::sendBootloaderCommand(char code, QSharedPointer<MovraDeviceInfo> device)
{
    return device
           && sendFramedCommand(code, device, [this](const QByteArray& payload) { return channelWrite(payload); });
}

// Reports Error with the given progress; -1 is passed where no first packet could be sent.
void MicroscopeUSB3ChannelCommunicator::fail(char code, int progress)
{
    // The report ends the update.
    emit sendDeviceResponseToUpdater(code, nsFirmware::Error, progress);
}

void MicroscopeUSB3ChannelCommunicator::onCommandReceivedFromDevice(QSharedPointer<MovraDeviceInfo> deviceInfo,
                                                                    QByteArray data)
{
    const int type = getDeviceIdentifier(deviceInfo);
    // Replies count only from a GQZ3 or GQZ3KAVOR while an update runs; empty data has no code to
    // dispatch on.
    if (!deviceInfo || (type != nsUpdater::GQZ3 && type != nsUpdater::GQZ3KAVOR) || !m_updating || data.isEmpty())
        return;
    // Another driver's replies never drive this update.
    if (m_updateDevice && m_updateDevice->uid() != deviceInfo->uid())
        return;
    switch (data.at(0)) {
    case RegisterVersionCode::ChannelVersion:
    case RegisterVersionCode::BootloaderVersion: {
        DeviceVersions versions;
        if (RegisterVersionCode::channelVersions(data, &versions))
            emit sendInstalledVersionToUpdater(DeviceIdentifier(type), versions, deviceInfo->uid());
        break;
    }
    case nsFirmware::ChannelEraseFlash:
        // An erase reply needs its status in byte 2; a shorter one is dropped before replyRead
        // marks it read.
        if (data.size() < 3)
            return;
        replyRead(nsFirmware::ChannelEraseFlash);
        // Any non-zero status is a failed erase and ends the update at progress 15.
        if (data.at(2) != 0) {
            fail(nsFirmware::ChannelEraseFlash, 15);
            return;
        }
        emit sendDeviceResponseToUpdater(nsFirmware::ChannelEraseFlash, nsFirmware::InProgress, 15);
        emit sendMessageToProgressDialog(ProgressMessages::ErasingHexFileDone);
        emit sendMessageToProgressDialog(programmingLine());
        // A file that gives no first packet must not pass for programmed.
        if (!sendBootloaderCommand(nsFirmware::ChannelProgramFlash, deviceInfo))
            fail(nsFirmware::ChannelProgramFlash, -1);
        break;
    case nsFirmware::ChannelProgramFlash:
        acknowledgeLines(deviceInfo, nsFirmware::ChannelProgramFlash, nsFirmware::ChannelReadCrc);
        break;
    case nsFirmware::ChannelReadCrc: {
        if (data.size() < 4 || !m_fileManager)
            return;
        // Byte 2 is the CRC's low byte: bytes 0x34 and 0x12 give 0x1234.
        const quint16 crc = quint16(quint8(data.at(2)) | quint8(data.at(3)) << 8);
        // The comparison, and what follows it, is left to compareImageCrc, which is given the CRC
        // code and the jump code.
        compareImageCrc(deviceInfo, crc, nsFirmware::ChannelReadCrc, nsFirmware::ChannelJumpToApplication);
        break;
    }
    // Each reply with either code makes the same command go out again.
    case nsFirmware::ChannelCommand29: sendBootloaderCommand(nsFirmware::ChannelCommand29, deviceInfo); break;
    case nsFirmware::ChannelCommand30: sendBootloaderCommand(nsFirmware::ChannelCommand30, deviceInfo); break;
    default: break;
    }
}
