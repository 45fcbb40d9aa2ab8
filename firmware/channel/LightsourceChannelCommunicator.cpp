/*
 * Updates light source channel firmware from a hex file through the motherboard-family device.
 * updateFirmware opens the file and then takes one of two paths: the direct path (enter
 * bootloader, pause, erase) or the path through the DriverM version (ask, enter bootloader,
 * erase). Replies arrive in onCommandReceivedFromDevice. An answered erase starts programming, and
 * each acknowledgement sends the next frame until the file ends. The CRC is then requested and
 * compared with the image, and on a match the jump to the application is sent, which may start the
 * motherboard update. A version reply arms a timer that sends the erase again unless one was
 * already answered. m_programmingPasses and m_channelFailed catch acknowledgements that arrive
 * after the last record.
 */
#include "firmware/channel/LightsourceChannelCommunicator.h"

#include "firmware/core/BlockingPause.h"
#include "firmware/core/BootloaderFrame.h"
#include "firmware/core/ProgressMessages.h"
#include "firmware/core/UpdateNotices.h"
#include "firmware/files/HEXFirmwareFileManager.h"
#include "firmware/motherboard/MotherboardFamily.h"

using namespace MotherboardFamily;

namespace {

// The release number of a memory manager: with it, and no server update, there is no motherboard
// step, and the CRC match itself reports success.
constexpr quint16 MemoryManagerRelease = 7;
// From this motherboard version on, the channels take the direct path.
constexpr int FirstDirectMotherboardMajor = 3;

const QList<MotherboardFamilyCommunicator::CommandRow> Commands = {
    { AskBootloaderVersion, {} }, { ResetFromBlankBootloader, {} }, { ResetToBootloader, {} },
    { AskFirmwareVersion, {} },   { AskMotherboardVersion, {} },    { AskChannelVersion, {} },
    { ChannelErase, {} },         { ChannelEnterBootloader, {} },   { AskDriverMChannelVersion, {} },
    { PrepareUpdate, {} },
};

bool hasKavorName(const QSharedPointer<MovraDeviceInfo>& device)
{
    return device->name().contains(QLatin1String("KAVOR Driver"));
}

bool hasMemoryManagerName(const QSharedPointer<MovraDeviceInfo>& device)
{
    return device->name().contains(QLatin1String("Memory Manager"));
}

} // namespace

LightsourceChannelCommunicator::LightsourceChannelCommunicator(QObject* parent)
    : MotherboardFamilyCommunicator(Commands, parent)
    , m_eraseDelayTimer(QSharedPointer<QTimer>::create())
{
    m_eraseDelayTimer->setTimerType(Qt::PreciseTimer);
    // The timer repeats by default; startChannelErase stops it first, so each start gives at most
    // one erase.
    connect(m_eraseDelayTimer.data(), &QTimer::timeout, this, &LightsourceChannelCommunicator::startChannelErase);
}

// The KAVOR name is checked first, so a name holding both texts counts as KAVOR; any other name is
// LightSource.
nsUpdater::DeviceIdentifier LightsourceChannelCommunicator::reportedType(const QSharedPointer<MovraDeviceInfo>& device)
{
    if (hasKavorName(device))
        return nsUpdater::KAVOR;
    if (hasMemoryManagerName(device))
        return nsUpdater::EEPROMMemoryManager;
    return nsUpdater::LightSource;
}

bool LightsourceChannelCommunicator::takesDirectPath(const QSharedPointer<MovraDeviceInfo>& device,
                                                     const QString& motherboardVersion)
{
    // Only the first character counts, as a digit. For example, "3.1.0" gives 3 and takes the
    // direct path, while "2.9" takes it only for a KAVOR or memory manager name; an empty or
    // non-digit start gives -1.
    const int major = motherboardVersion.isEmpty() ? -1 : motherboardVersion.at(0).digitValue();
    return major >= FirstDirectMotherboardMajor || hasKavorName(device) || hasMemoryManagerName(device);
}

bool LightsourceChannelCommunicator::updateFirmware(QString fileName, QSharedPointer<MovraDeviceInfo> device,
                                                    nsFirmware::DeviceVersions versions)
{
    m_programmingPasses = 0;
    // A refused file leaves no update running and no file manager.
    if (!device || !takeFirmwareFile(QSharedPointer<HEXFirmwareFileManager>::create(), fileName, FixedFrameReadBound))
        return false;
    m_updateDevice = device;
    m_updating = 1;
    emit sendMessageToProgressDialog(ProgressMessages::ErasingHexFile);
    // m_updating was set just before, which awaitReplyTo needs in order to arm the deadline for
    // the erase.
    if (takesDirectPath(device, versions.motherboardVersion)) {
        sendApplicationCommand(ChannelEnterBootloader, device);
        BlockingPause::wait(m_channelSettleMs);
        sendApplicationCommand(ChannelErase, device);
        awaitReplyTo(nsFirmware::ChannelEraseFlash);
    } else {
        // On this path no deadline is armed directly: the erase frame arms it through
        // sendFramedCommand.
        sendApplicationCommand(AskDriverMChannelVersion, device);
        sendBootloaderCommand(nsFirmware::ChannelEnterBootloader, m_updateDevice);
        sendBootloaderCommand(nsFirmware::ChannelEraseFlash, m_updateDevice);
    }
    return true;
}

void LightsourceChannelCommunicator::startChannelErase()
{
    m_eraseDelayTimer->stop();
    // Once an erase was answered the channels are being programmed: a
    // second erase now would wipe what they already hold.
    if (m_channelEraseSeen || !m_updating)
        return;
    sendBootloaderCommand(nsFirmware::ChannelEraseFlash, m_updateDevice);
}

bool LightsourceChannelCommunicator::sendBootloaderCommand(char command, QSharedPointer<MovraDeviceInfo> device)
{
    if (!device)
        return false;
    // Devices without DriverM get the prefixed fixed frame, and those with it get the frame
    // without the prefix; the CRC is added before framing in both cases.
    const bool withPrefix = !hasDriverM(device);
    const auto frame = [withPrefix](const QByteArray& payload) {
        return BootloaderFrame::prefixedFixedFrame(BootloaderFrame::withCrc(payload), withPrefix);
    };
    if (!sendFramedCommand(command, device, frame))
        return false;
    if (command == nsFirmware::ChannelJumpToApplication) {
        // The pause comes after the jump frame went out, and blocks before any motherboard update
        // is asked for.
        BlockingPause::wait(m_channelSettleMs);
        // A memory manager updated by hand has no motherboard step.
        if (device->releaseNumber() != MemoryManagerRelease || m_serverUpdate)
            emit sendStartMotherboardUpdate();
    }
    return true;
}

QByteArray LightsourceChannelCommunicator::commandPayload(char code, const QSharedPointer<MovraDeviceInfo>& device)
{
    // Of the plain codes the channels take only 1.
    QByteArray payload(1, code);
    switch (code) {
    // Boot info uses the base payload, which is the code followed by a zero byte.
    case nsFirmware::ReadBootInfo: return AbstractFirmwareCommunicator::commandPayload(code, device);
    case nsFirmware::ChannelReadBootInfo:
    case nsFirmware::ChannelEraseFlash:
    case nsFirmware::ChannelJumpToApplication:
    // Each of these codes goes out as itself plus one zero byte.
    case nsFirmware::ChannelEnterBootloader: return payload.append(char(0x00));
    case nsFirmware::ChannelProgramFlash:
        // The retry timer starts before the fill. An empty result, when no record is left or the
        // first one does not fit, makes sendFramedCommand send nothing and return false.
        startRetryTimer(device, code);
        // With DriverM there is no prefix, so the larger FixedFrameRoom applies.
        if (fillFixedFramePayload(payload, hasDriverM(device) ? BootloaderFrame::FixedFrameRoom
                                                              : BootloaderFrame::PrefixedFrameRoom)
            != RecordFill::Filled)
            return {};
        return payload;
    case nsFirmware::ChannelReadCrc: return crcRequestPayload(code);
    default: return {};
    }
}

void LightsourceChannelCommunicator::askForInstalledVersion(QSharedPointer<MovraDeviceInfo> device)
{
    if (!device)
        return;
    const QString na = ProgressMessages::NotAvailable;
    // This name reports the channel version from the stored channelFirmware text (the
    // serial-number string read by USBGrabber), taking what follows the first 'M'. For example,
    // "XM1.2.3" gives "1.2.3"; with no 'M' the whole text is used.
    if (device->name() == QLatin1String("Hybrid LED Driver")) {
        const QByteArray channel = device->channelFirmware();
        const qsizetype m = channel.indexOf('M');
        emit sendInstalledVersionToUpdater(getDeviceIdentifier(device),
                                           { QString::fromLatin1(m < 0 ? channel : channel.mid(m + 1)), na, na },
                                           device->uid());
    } else if (hasBootloaderRelease(device)) {
        sendBootloaderCommand(nsFirmware::ReadBootInfo, device);
    } else if (isInBootloader(device)) {
        report(device, na, na, ProgressMessages::DefaultBootloaderVersion);
    } else {
        sendApplicationCommand(AskBootloaderVersion, device);
        sendApplicationCommand(AskFirmwareVersion, device);
        sendApplicationCommand(AskMotherboardVersion, device);
        sendApplicationCommand(AskChannelVersion, device);
    }
}

void LightsourceChannelCommunicator::onCommandReceivedFromDevice(QSharedPointer<MovraDeviceInfo> deviceInfo,
                                                                 QByteArray data)
{
    // Nothing is handled unless an update is running and its channel CRC has not yet been
    // accepted; this also cuts off replies that come after the success.
    if (!deviceInfo || !m_updating || m_channelCrcOk)
        return;
    QByteArray reply = removeBootloaderPrefix(deviceInfo, data);
    // DriverM replies carry one extra leading byte, which is dropped unless the reply already
    // starts with the DriverM version code.
    if (hasDriverM(deviceInfo) && !reply.isEmpty() && reply.at(0) != AskDriverMChannelVersion)
        reply.remove(0, 1);
    if (reply.isEmpty())
        return;
    const QString na = ProgressMessages::NotAvailable;
    switch (reply.at(0)) {
    case AskBootloaderVersion: {
        const QString version = bootloaderVersion(deviceInfo, reply);
        if (!version.isEmpty())
            report(deviceInfo, na, na, version);
        break;
    }
    case AskFirmwareVersion:
    case AskChannelVersion:
    case AskDriverMChannelVersion: {
        const QString version = threePartVersion(reply, 2);
        if (version.isEmpty())
            break;
        report(deviceInfo, na, version, na);
        // Only a readable version starts the erase delay, so the erase follows a version answer
        // after EraseDelayMs.
        m_eraseDelayTimer->start(EraseDelayMs);
        break;
    }
    case AskBootloaderVersionReply: {
        const QString version = versionText(reply, 2, 1);
        if (!version.isEmpty())
            report(deviceInfo, na, na, version);
        break;
    }
    case AskMotherboardVersion: {
        const QString version = threePartVersion(reply, 3);
        if (!version.isEmpty())
            report(deviceInfo, version, na, na);
        break;
    }
    // Boot info from the channels leads straight to entering their bootloader.
    case nsFirmware::ChannelReadBootInfo: sendBootloaderCommand(nsFirmware::ChannelEnterBootloader, deviceInfo); break;
    case nsFirmware::ChannelEraseFlash: onChannelEraseDone(deviceInfo); break;
    case nsFirmware::ChannelProgramFlash: onChannelLinesAcknowledged(deviceInfo); break;
    case nsFirmware::ChannelReadCrc: onChannelCrcReceived(deviceInfo, reply); break;
    default: break;
    }
}

void LightsourceChannelCommunicator::onChannelEraseDone(const QSharedPointer<MovraDeviceInfo>& device)
{
    // A second erase reply is ignored; setting m_channelEraseSeen below also stops
    // startChannelErase from erasing again.
    if (m_channelEraseSeen)
        return;
    replyRead(nsFirmware::ChannelEraseFlash);
    m_eraseDelayTimer->stop();
    // 15 is the progress value at which programming starts, the same value programmingProgress
    // gives with no lines read.
    emit sendDeviceResponseToUpdater(nsFirmware::ChannelEraseFlash, nsFirmware::InProgress, 15);
    emit sendMessageToProgressDialog(ProgressMessages::ErasingHexFileDone);
    emit sendMessageToProgressDialog(
        ProgressMessages::ProgrammingChannelsLines.arg(m_fileManager->currentLine()).arg(m_fileManager->lineCount()));
    m_channelEraseSeen = true;
    // Failing to send the very first frame means either an over-long record or a file with no
    // records.
    if (!sendBootloaderCommand(nsFirmware::ChannelProgramFlash, device))
        reportProgrammingFailure(nsFirmware::ChannelProgramFlash, m_recordTooLong ? ProgressMessages::RecordTooLong
                                                                                  : ProgressMessages::NothingToProgram);
}

void LightsourceChannelCommunicator::onChannelLinesAcknowledged(const QSharedPointer<MovraDeviceInfo>& device)
{
    // Zero passes means the records are still being sent.
    if (m_programmingPasses < 1) {
        replyRead(nsFirmware::ChannelProgramFlash);
        m_rewindBeforeRead = false;
        const int progress = programmingProgress();
        emit sendDeviceResponseToUpdater(nsFirmware::ChannelProgramFlash, nsFirmware::InProgress, progress);
        emit sendFileProgressToProgressDialog(
            ProgressMessages::ProgrammingChannelsLines.arg(m_fileManager->currentLine())
                .arg(m_fileManager->lineCount()));
        // A frame went out, so the next acknowledgement carries on.
        if (sendBootloaderCommand(nsFirmware::ChannelProgramFlash, device) || progress > 100)
            return;
        if (m_recordTooLong) {
            reportProgrammingFailure(nsFirmware::ChannelProgramFlash, ProgressMessages::RecordTooLong);
            return;
        }
        // The file has ended: the count becomes 1, the re-sends stop and the CRC is requested.
        ++m_programmingPasses;
        stopRetryTimer();
        emit sendMessageToProgressDialog(ProgressMessages::ProgrammingChannelsDone);
        emit sendMessageToProgressDialog(ProgressMessages::CrcVerification);
        sendBootloaderCommand(nsFirmware::ChannelReadCrc, device);
        return;
    }

    // An acknowledgement after the last record was acknowledged: the
    // channels answer for records they were never sent.
    ++m_programmingPasses;
    m_channelFailed = true;
    m_lastPacket.clear();
    stopRetryTimer();
    // The first stray acknowledgement takes the count from 1 to 2 and ends the update; later ones
    // only keep m_channelFailed set.
    if (m_programmingPasses != 2)
        return;
    // Ended before the notice: replies that arrive while the user reads it
    // (the CRC among them) must not carry the update on.
    m_eraseDelayTimer->stop();
    stopUpdate();
    // With no notice object the update still ends, just without telling the user.
    if (m_notices)
        m_notices->channelsNotProgrammed();
    emit sendCloseProgressDialog();
    emit sendDeviceResponseToUpdater(nsFirmware::ChannelProgramFlash, nsFirmware::Error, -1);
}

void LightsourceChannelCommunicator::onChannelCrcReceived(const QSharedPointer<MovraDeviceInfo>& device,
                                                          const QByteArray& reply)
{
    quint16 deviceCrc = 0;
    // A failed run is never carried on to the jump and the motherboard step.
    if (m_channelFailed || !m_fileManager || !readDeviceCrc(reply, &deviceCrc))
        return;
    if (deviceCrc != m_fileManager->getImageInformation().crc) {
        // This Error also stops the update, through the base's endOnError connection.
        emit sendDeviceResponseToUpdater(nsFirmware::ChannelReadCrc, nsFirmware::Error, -1);
        return;
    }
    // Set before the jump, so that any reply from here on is dropped at the top of
    // onCommandReceivedFromDevice.
    m_channelCrcOk = true;
    // Only a memory manager updated by hand ends here with a success; the
    // others go on with their motherboard, asked for by the jump.
    finishVerifiedUpdate(device, nsFirmware::ChannelReadCrc, nsFirmware::ChannelJumpToApplication,
                         device->releaseNumber() == MemoryManagerRelease && !m_serverUpdate);
}

void LightsourceChannelCommunicator::report(const QSharedPointer<MovraDeviceInfo>& device, const QString& motherboard,
                                            const QString& channel, const QString& bootloader)
{
    // The type comes from the device name through reportedType, and the version slots are ordered
    // motherboard, channel, bootloader.
    emit sendInstalledVersionToUpdater(reportedType(device), { motherboard, channel, bootloader }, device->uid());
}
