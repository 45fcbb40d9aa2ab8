/*
 * Base of the firmware updaters. It owns the firmware file manager, a timer to reconnect to a
 * bootloader, a timer to re-send the last packet, and a reply deadline, and it builds the framed
 * bootloader commands. An update begins directly or through a reset into the bootloader, and then
 * erases. It programs one frame of records per acknowledgement until the file ends, then requests
 * the CRC and compares it with the image. On a match it sends the jump, which closes the file and
 * ends the update. m_updating gates most handlers, and any Error sent through
 * sendDeviceResponseToUpdater stops the update through a connection to this object itself.
 * Subclasses supply their own payloads and framing by overriding commandPayload and
 * sendBootloaderCommand.
 */
#include "firmware/core/AbstractFirmwareCommunicator.h"

#include "firmware/core/BootInfoReply.h"
#include "firmware/core/BootloaderFrame.h"
#include "firmware/core/ProgressMessages.h"
#include "firmware/core/RegisterFrame.h"
#include "firmware/core/ReplyDeadline.h"

#include <QDebug>
#include <QMetaType>

AbstractFirmwareCommunicator::AbstractFirmwareCommunicator(QObject* parent)
    : QObject(parent)
    , m_reconnectTimer(QSharedPointer<QTimer>::create())
    , m_retryTimer(QSharedPointer<QTimer>::create())
    , m_crc8Table(new quint8[256])
    , m_replyDeadline(new ReplyDeadline(this))
{
    // Registered so that these types can be carried in queued signal connections.
    qRegisterMetaType<QSharedPointer<MovraDeviceInfo>>();
    qRegisterMetaType<nsUpdater::DeviceIdentifier>("nsUpdater::DeviceIdentifier");
    qRegisterMetaType<nsFirmware::DeviceVersions>("nsFirmware::DeviceVersions");
    qRegisterMetaType<nsFirmware::MessageStatus>("nsFirmware::MessageStatus");
    // The signals spell the types without their namespace.
    QMetaType::registerNormalizedTypedef("DeviceIdentifier", QMetaType::fromType<nsUpdater::DeviceIdentifier>());
    QMetaType::registerNormalizedTypedef("DeviceVersions", QMetaType::fromType<nsFirmware::DeviceVersions>());

    // Coarse timers may fire 5 % early.
    m_reconnectTimer->setTimerType(Qt::PreciseTimer);
    m_retryTimer->setTimerType(Qt::PreciseTimer);
    connect(m_reconnectTimer.data(), &QTimer::timeout, this, &AbstractFirmwareCommunicator::reconnectToBootloader);
    connect(m_retryTimer.data(), &QTimer::timeout, this, &AbstractFirmwareCommunicator::retryToSendLines);
    // A step left unanswered past the deadline is reported as a programming failure.
    connect(m_replyDeadline, &ReplyDeadline::expired, this, &AbstractFirmwareCommunicator::replyDeadlinePassed);
    // Made before anyone else can listen: an update that reported an error
    // is already over when the error is heard.
    connect(this, &AbstractFirmwareCommunicator::sendDeviceResponseToUpdater, this,
            &AbstractFirmwareCommunicator::endOnError);
}

void AbstractFirmwareCommunicator::stopUpdate()
{
    // Stops all three timers and clears m_updating; the firmware file stays open.
    m_reconnectTimer->stop();
    stopRetryTimer();
    m_replyDeadline->disarm();
    m_updating = 0;
}

void AbstractFirmwareCommunicator::endOnError(char, nsFirmware::MessageStatus status, int)
{
    // Only Error ends the update; InProgress and Success pass through.
    if (status == nsFirmware::Error)
        stopUpdate();
}

void AbstractFirmwareCommunicator::setReplyTimeout(int ms)
{
    m_replyDeadline->setTimeout(ms);
}

// Calls the handlers of the active timers directly instead of waiting for them; the deadline is
// disarmed before its handler runs.
void AbstractFirmwareCommunicator::fireRunningTimersForTests()
{
    if (m_reconnectTimer->isActive())
        reconnectToBootloader();
    if (m_retryTimer->isActive())
        retryToSendLines();
    if (m_replyDeadline->isArmed()) {
        m_replyDeadline->disarm();
        replyDeadlinePassed();
    }
}

void AbstractFirmwareCommunicator::awaitReplyTo(char code)
{
    switch (code) {
    case nsFirmware::JumpToApplication:
    // A jump gets no reply, so any pending deadline is dropped.
    case nsFirmware::ChannelJumpToApplication: m_replyDeadline->disarm(); return;
    case nsFirmware::EraseFlash:
    case nsFirmware::ProgramFlash:
    case nsFirmware::ReadCrc:
    case nsFirmware::ChannelEraseFlash:
    case nsFirmware::ChannelProgramFlash:
    case nsFirmware::ChannelReadCrc: break;
    // Every other code leaves the deadline as it is.
    default: return;
    }
    if (!m_updating)
        return;
    // When the re-send timer already watches this step, a missing acknowledgement is handled by
    // the re-sends alone. For example, ProgramFlash starts that timer while building its payload,
    // so its frames never arm the deadline.
    if (m_retryTimer->isActive() && m_retryStepCode == code)
        m_replyDeadline->disarm();
    else
        m_replyDeadline->arm(code);
}

void AbstractFirmwareCommunicator::replyRead(char code)
{
    // A late reply to a different step leaves the deadline for the current one running.
    if (m_replyDeadline->isArmed() && m_replyDeadline->pendingCode() == code)
        m_replyDeadline->disarm();
}

void AbstractFirmwareCommunicator::finishVerifiedUpdate(const QSharedPointer<MovraDeviceInfo>& device, char crcCode,
                                                        char jumpCode, bool reportSuccess)
{
    replyRead(crcCode);
    emit sendMessageToProgressDialog(ProgressMessages::CrcVerificationDone);
    // Whoever hears of the success may keep the event loop busy (a box the
    // user leaves open): the device must not wait for them in its bootloader.
    sendBootloaderCommand(jumpCode, device);
    stopUpdate();
    if (reportSuccess)
        emit sendDeviceResponseToUpdater(crcCode, nsFirmware::Success, 100);
}

void AbstractFirmwareCommunicator::compareImageCrc(const QSharedPointer<MovraDeviceInfo>& device, quint16 deviceCrc,
                                                   char crcCode, char jumpCode)
{
    replyRead(crcCode);
    // A missing file manager counts as a mismatch.
    if (!m_fileManager || deviceCrc != m_fileManager->getImageInformation().crc) {
        emit sendDeviceResponseToUpdater(crcCode, nsFirmware::Error, -1);
        return;
    }
    finishVerifiedUpdate(device, crcCode, jumpCode);
}

void AbstractFirmwareCommunicator::replyDeadlinePassed()
{
    // A deadline that ends after the update has stopped reports nothing.
    if (!m_updating)
        return;
    const char code = m_replyDeadline->pendingCode();
    qInfo() << "No reply to command" << int(code) << "of" << metaObject()->className();
    reportProgrammingFailure(code, ProgressMessages::NoConfirmationReceived);
}

AbstractFirmwareCommunicator::~AbstractFirmwareCommunicator()
{
    m_reconnectTimer->stop();
    m_retryTimer->stop();
    if (m_fileManager) {
        // A downloaded file is the program's own and goes after use; a file
        // the user chose is left where it is.
        if (m_serverUpdate)
            m_fileManager->closeAndRemoveFile();
        else
            m_fileManager->closeFile();
        m_fileManager.reset();
    }
}

// The base sends nothing on the application path; subclasses override this.
void AbstractFirmwareCommunicator::sendApplicationCommand(char, QSharedPointer<MovraDeviceInfo>)
{
}

bool AbstractFirmwareCommunicator::sendBootloaderCommand(char code, QSharedPointer<MovraDeviceInfo> device)
{
    return sendFixedFrameCommand(code, device);
}

bool AbstractFirmwareCommunicator::isInBootloader(QSharedPointer<MovraDeviceInfo> device)
{
    // A device counts as in its bootloader when its name holds the bootloader text, with case
    // taken into account.
    return device && device->name().contains(ProgressMessages::Bootloader, Qt::CaseSensitive);
}

bool AbstractFirmwareCommunicator::hasBootloaderRelease(QSharedPointer<MovraDeviceInfo> device)
{
    // With release 2, removeBootloaderPrefix leaves replies whole, and versions are asked for
    // through ReadBootInfo.
    return device && device->releaseNumber() == 2;
}

QByteArray AbstractFirmwareCommunicator::removeBootloaderPrefix(QSharedPointer<MovraDeviceInfo> device,
                                                                QByteArray reply)
{
    // Only bootloader devices without release 2 have a leading byte to strip.
    if (!isInBootloader(device) || hasBootloaderRelease(device))
        return reply;
    if (!reply.isEmpty())
        reply.remove(0, 1);
    // The DLE that escapes command code 4.
    if (reply.size() > 1 && reply.at(1) == BootloaderFrame::EOT)
        reply.remove(0, 1);
    return reply;
}

QByteArray AbstractFirmwareCommunicator::decodeBootloaderFrame(const QByteArray& frame)
{
    return BootloaderFrame::decode(frame);
}

QByteArray AbstractFirmwareCommunicator::buildRegisterWriteCommand(quint32 address, const char* data, int length)
{
    // Refused: a negative length, a length over the maximum, or a null data pointer with a
    // non-zero length.
    if (length < 0 || length > RegisterFrame::MaxWriteDataLength || (length > 0 && !data))
        return {};
    QByteArray body;
    body.append(RegisterFrame::Start);
    body.append(RegisterFrame::WriteCode);
    // The length byte counts the four address bytes plus the data; the address follows high byte
    // first. For example, address 0x00012345 with two data bytes gives length 6, then 00 01 23 45.
    body.append(char(length + 4));
    body.append(char(address >> 24));
    body.append(char(address >> 16));
    body.append(char(address >> 8));
    body.append(char(address));
    body.append(data, length);
    return RegisterFrame::finish(body, m_crc8Table.get());
}

QByteArray AbstractFirmwareCommunicator::buildRegisterReadCommand(char a, char b, char c)
{
    QByteArray body;
    body.append(RegisterFrame::Start);
    body.append(RegisterFrame::ReadCode);
    // The arguments are written in the order c, a, b.
    body.append(c);
    body.append(a);
    body.append(b);
    return RegisterFrame::finish(body, m_crc8Table.get());
}

quint8 AbstractFirmwareCommunicator::computeCRC8(const QByteArray& frame)
{
    // The table is filled again on every call.
    RegisterFrame::fillCrc8Table(m_crc8Table.get());
    if (frame.size() < 2)
        return 0;
    // Covers bytes 1 to size-2, leaving out the first and the last byte. For example, a six-byte
    // frame has bytes 1 to 4 checked; a frame shorter than two bytes gives 0.
    return RegisterFrame::crc8(m_crc8Table.get(), frame.constData() + 1, int(frame.size()) - 2);
}

int AbstractFirmwareCommunicator::programmingProgress() const
{
    if (!m_fileManager || m_fileManager->lineCount() <= 0)
        return 15;
    const quint32 current = quint32(m_fileManager->currentLine());
    const quint32 count = quint32(m_fileManager->lineCount());
    return int(float(current) / float(count) * 84.0f + 15.0f);
}

namespace {
QString signedNumber(char byte)
{
    // Read as signed, so the byte 0xFF shows as -1.
    return QString::number(qint8(byte));
}
} // namespace

QString AbstractFirmwareCommunicator::versionText(char major, char minor)
{
    return QStringLiteral("%1.%2").arg(signedNumber(major), signedNumber(minor));
}

QString AbstractFirmwareCommunicator::versionText(char major, char minor, char patch)
{
    return QStringLiteral("%1.%2.%3").arg(signedNumber(major), signedNumber(minor), signedNumber(patch));
}

QString AbstractFirmwareCommunicator::versionText(const QByteArray& reply, int majorIndex, int minorIndex)
{
    // Either index outside the reply gives an empty text.
    if (majorIndex < 0 || minorIndex < 0 || reply.size() <= qMax(majorIndex, minorIndex))
        return {};
    return versionText(reply.at(majorIndex), reply.at(minorIndex));
}

QString AbstractFirmwareCommunicator::programmingLine() const
{
    const int current = m_fileManager ? m_fileManager->currentLine() : 0;
    const int count = m_fileManager ? m_fileManager->lineCount() : 0;
    return ProgressMessages::ProgrammingDeviceLines.arg(current).arg(count);
}

void AbstractFirmwareCommunicator::onReconnectedToBootloaderReceived(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    // An update that has ended erases nothing.
    if (!m_updating)
        return;
    emit sendDeviceResponseToUpdater(nsFirmware::ReadBootInfo, nsFirmware::InProgress, 0);
    emit sendMessageToProgressDialog(ProgressMessages::ResettingToBootloaderDone);
    emit sendMessageToProgressDialog(ProgressMessages::ErasingHexFile);
    // Boot info is asked for first and the erase follows; the erase reply carries on through
    // onHexEraseDone.
    sendBootloaderCommand(nsFirmware::ReadBootInfo, deviceInfo);
    sendBootloaderCommand(nsFirmware::EraseFlash, deviceInfo);
}

void AbstractFirmwareCommunicator::startProgramming(QSharedPointer<MovraDeviceInfo> device)
{
    if (sendBootloaderCommand(nsFirmware::ProgramFlash, device))
        return;
    // Nothing went out: without this the erase frame would be re-sent.
    reportProgrammingFailure(nsFirmware::ProgramFlash,
                             m_recordTooLong ? ProgressMessages::RecordTooLong : ProgressMessages::NothingToProgram);
}

void AbstractFirmwareCommunicator::reportProgrammingFailure(char stepCode, const QString& line)
{
    // The update is stopped before the signals, so listeners already see it ended; the Error then
    // also reaches endOnError, which changes nothing more.
    stopUpdate();
    emit sendMessageToProgressDialog(line);
    emit sendDeviceResponseToUpdater(stepCode, nsFirmware::Error, -1);
}

void AbstractFirmwareCommunicator::onHexEraseDone(QSharedPointer<MovraDeviceInfo> device)
{
    replyRead(nsFirmware::EraseFlash);
    // Programming starts at 15, the value programmingProgress gives before any line is read.
    emit sendDeviceResponseToUpdater(nsFirmware::EraseFlash, nsFirmware::InProgress, 15);
    emit sendMessageToProgressDialog(ProgressMessages::ErasingHexFileDone);
    emit sendMessageToProgressDialog(programmingLine());
    startProgramming(device);
}

namespace {
int percentage(quint32 part, quint32 whole)
{
    // A zero whole gives 0, and the result is truncated: 1 of 3 gives 33.
    if (whole == 0)
        return 0;
    return int(double(part) / double(whole) * 100.0);
}
} // namespace

void AbstractFirmwareCommunicator::finishMcsErase(QSharedPointer<MovraDeviceInfo> device, bool announceProgramming)
{
    // The sector counters are cleared, and m_eraseDone makes later sector replies return at once.
    m_eraseDone = true;
    m_sectorCount = 0;
    m_sectorIndex = 0;
    const int current = m_fileManager ? m_fileManager->currentLine() : 0;
    const int count = m_fileManager ? m_fileManager->lineCount() : 0;
    emit sendDeviceResponseToUpdater(nsFirmware::EraseFlash, nsFirmware::InProgress,
                                     percentage(quint32(qMax(current, 0)), quint32(qMax(count, 0))));
    emit sendMessageToProgressDialog(ProgressMessages::ErasingMcsFileDone);
    if (announceProgramming)
        emit sendMessageToProgressDialog(ProgressMessages::ProgrammingStartsSoon);
    emit sendMessageToProgressDialog(programmingLine());
    startProgramming(device);
}

void AbstractFirmwareCommunicator::onMcsEraseDone(QSharedPointer<MovraDeviceInfo> device)
{
    replyRead(nsFirmware::EraseFlash);
    finishMcsErase(device, true);
}

void AbstractFirmwareCommunicator::onSectorErased(QSharedPointer<MovraDeviceInfo> device, char status)
{
    replyRead(nsFirmware::EraseFlash);
    // The reply that comes once the index has reached the sector count finishes the erase. For
    // example, with three sectors, three successful replies take the index to 3, each followed by
    // another erase, and the next reply finishes.
    if (m_sectorIndex == m_sectorCount && !m_eraseDone) {
        finishMcsErase(device, false);
        return;
    }
    if (m_eraseDone)
        return;
    // A failed erase leaves the index, so the same sector is erased again,
    // but only so often: a flash that will not erase must not loop forever.
    if (status == 0) {
        ++m_sectorIndex;
        m_eraseFailures = 0;
    } else if (++m_eraseFailures > m_maxEraseRetries) {
        qInfo() << "Sector" << m_sectorIndex << "failed its erase" << m_eraseFailures << "times";
        m_eraseDone = true;
        reportProgrammingFailure(nsFirmware::EraseFlash, ProgressMessages::EraseFailed);
        return;
    }
    emit sendDeviceResponseToUpdater(nsFirmware::EraseFlash, nsFirmware::InProgress,
                                     percentage(m_sectorIndex, m_sectorCount));
    emit sendMessageToProgressDialog(ProgressMessages::ErasingMcsFileSector.arg(m_sectorIndex).arg(m_sectorCount));
    sendBootloaderCommand(nsFirmware::EraseFlash, device);
}

void AbstractFirmwareCommunicator::onLinesAcknowledged(QSharedPointer<MovraDeviceInfo> device, QByteArray)
{
    acknowledgeLines(device, nsFirmware::ProgramFlash, nsFirmware::ReadCrc);
}

void AbstractFirmwareCommunicator::acknowledgeLines(const QSharedPointer<MovraDeviceInfo>& device, char programCode,
                                                    char crcCode)
{
    // A packet sent again can be acknowledged twice: the acknowledgement
    // left over once all were counted must not ask for the CRC again.
    if (m_allLinesAcknowledged)
        return;
    replyRead(programCode);
    m_rewindBeforeRead = false;
    emit sendDeviceResponseToUpdater(programCode, nsFirmware::InProgress, programmingProgress());
    emit sendFileProgressToProgressDialog(programmingLine());
    // Another frame went out, so the next acknowledgement carries on.
    if (sendBootloaderCommand(programCode, device))
        return;
    // Nothing was sent and the first record did not fit: the update fails rather than asking for a
    // CRC.
    if (m_recordTooLong) {
        reportProgrammingFailure(programCode, ProgressMessages::RecordTooLong);
        return;
    }
    // Otherwise the file has ended, so the re-sends stop and the CRC is requested.
    m_allLinesAcknowledged = true;
    stopRetryTimer();
    emit sendMessageToProgressDialog(ProgressMessages::ProgrammingDeviceDone);
    emit sendMessageToProgressDialog(ProgressMessages::CrcVerification);
    sendBootloaderCommand(crcCode, device);
}

bool AbstractFirmwareCommunicator::readDeviceCrc(const QByteArray& reply, quint16* crc)
{
    // A framed reply still carries its escapes after the prefix is gone:
    // when the bytes after the code make a whole frame with a matching
    // CRC-16, the device's CRC is read from the unescaped content.
    QByteArray content;
    if (!reply.isEmpty()) {
        content.append(reply.at(0));
        bool escapePending = false;
        bool ended = false;
        // Unescapes the bytes after the code until an unescaped EOT; a DLE makes the next byte
        // literal.
        for (qsizetype i = 1; i < reply.size() && !ended; ++i) {
            const char c = reply.at(i);
            if (!escapePending && c == BootloaderFrame::DLE) {
                escapePending = true;
            } else if (!escapePending && c == BootloaderFrame::EOT) {
                ended = true;
            } else {
                content.append(c);
                escapePending = false;
            }
        }
        if (ended && content.size() >= 5) {
            const qsizetype n = content.size() - 2;
            const quint16 frameCrc = quint16(quint8(content.at(n)) | (quint8(content.at(n + 1)) << 8));
            if (FirmwareFileManager::calculateCRC(content.constData(), int(n)) == frameCrc) {
                content.truncate(n);
                // For example, with content code, 00, lo, hi, c0, c1, the CRC-16 over the first
                // four bytes is checked against c1c0. After truncating, byte 1 is zero, so the
                // device CRC is hi lo, read from bytes 2 and 3.
                const int low = (content.size() >= 4 && content.at(1) == 0x00) ? 2 : 1;
                *crc = quint16(quint8(content.at(low)) | (quint8(content.at(low + 1)) << 8));
                return true;
            }
        }
    }

    // The fallback reads an unframed reply; it needs at least the code and two bytes.
    if (reply.size() < 3)
        return false;
    const char first = reply.at(1);
    // For example, code, 0x34, 0x12 gives 0x1234. When byte 1 is DLE or zero, the CRC is read one
    // byte later.
    if (first != BootloaderFrame::DLE && first != 0x00) {
        *crc = quint16(quint8(reply.at(1)) | (quint8(reply.at(2)) << 8));
        return true;
    }
    if (reply.size() < 4)
        return false;
    *crc = quint16(quint8(reply.at(2)) | (quint8(reply.at(3)) << 8));
    return true;
}

bool AbstractFirmwareCommunicator::readDecodedCrc(const QByteArray& reply, quint16* crc)
{
    // Takes bytes 1 and 2, low byte first, with no escape handling, for replies already decoded.
    if (reply.size() < 3)
        return false;
    *crc = quint16(quint8(reply.at(1)) | (quint16(quint8(reply.at(2))) << 8));
    return true;
}

void AbstractFirmwareCommunicator::onCrcReceived(QSharedPointer<MovraDeviceInfo> device, QByteArray reply)
{
    // Once the update is over, a CRC reply sent twice reports nothing more.
    quint16 deviceCrc = 0;
    if (!m_updating || !m_fileManager || !readDeviceCrc(reply, &deviceCrc))
        return;
    compareImageCrc(device, deviceCrc, nsFirmware::ReadCrc, nsFirmware::JumpToApplication);
}

void AbstractFirmwareCommunicator::reconnectToBootloader()
{
    // Fires once per start: the timer is stopped before the route signal is sent.
    m_reconnectTimer->stop();
    if (!m_updateDevice)
        return;
    switch (m_reconnectRoute) {
    // The route decides which identity, if any, goes with the reconnect signal: the uid, the
    // serial number, or nothing.
    case nsFirmware::ReconnectRoute::BootloaderByUid: emit sendReconnectToBootloader(m_updateDevice->uid()); return;
    case nsFirmware::ReconnectRoute::SerialBootloaderBySerialNumber:
        emit sendReconnectToSerialBootloader(m_updateDevice->serialNumber());
        return;
    case nsFirmware::ReconnectRoute::USB3Communicator: emit sendReconnectToUSB3Communicator(); return;
    }
}

void AbstractFirmwareCommunicator::retryToSendLines()
{
    if (!m_updating) {
        stopRetryTimer();
        return;
    }
    // For example, with a maximum of 3, three ticks re-send the packet and the fourth reports the
    // failure.
    if (m_retryCount >= m_maxRetries) {
        qInfo() << "No acknowledgement of step" << int(m_retryStepCode) << "after" << m_retryCount << "re-sends";
        reportProgrammingFailure(m_retryStepCode, ProgressMessages::NoConfirmationReceived);
        return;
    }
    ++m_retryCount;
    emit sendMessageToProgressDialog(ProgressMessages::RetryingToSendLines);
    // m_lastPacket is whichever packet went out last through sendFramedCommand.
    emit sendCommandToDevice(m_lastPacketDevice, m_lastPacket);
}

bool AbstractFirmwareCommunicator::openFirmwareFile(const QString& fileName, int recordBound)
{
    if (!m_fileManager)
        return false;
    // A refusal from an earlier file is cleared, so after a success m_fileRefusal is empty.
    m_fileRefusal.clear();
    if (m_fileManager->openFile(fileName, recordBound))
        return true;
    return refuseFirmwareFile(m_fileManager->errorString());
}

bool AbstractFirmwareCommunicator::refuseFirmwareFile(const QString& reason)
{
    m_fileRefusal = reason;
    qInfo() << "Firmware file refused:" << m_fileRefusal;
    return false;
}

bool AbstractFirmwareCommunicator::takeFirmwareFile(QSharedPointer<FirmwareFileManager> manager,
                                                    const QString& fileName, int recordBound)
{
    m_fileManager = manager;
    if (openFirmwareFile(fileName, recordBound))
        return true;
    // The manager is dropped on failure, so later steps see no file.
    m_fileManager.reset();
    return false;
}

bool AbstractFirmwareCommunicator::beginDirectUpdate(QSharedPointer<MovraDeviceInfo> device,
                                                     QSharedPointer<FirmwareFileManager> manager,
                                                     const QString& fileName, int recordBound)
{
    if (!device || !takeFirmwareFile(manager, fileName, recordBound))
        return false;
    m_updateDevice = device;
    // Until the first acknowledgement clears this, each fill starts again from the first record,
    // so a frame that was never acknowledged is rebuilt from the start of the file.
    m_rewindBeforeRead = true;
    m_allLinesAcknowledged = false;
    m_updating = 1;
    return true;
}

bool AbstractFirmwareCommunicator::beginUpdateThroughReset(QSharedPointer<MovraDeviceInfo> device,
                                                           QSharedPointer<FirmwareFileManager> manager,
                                                           const QString& fileName, const QList<char>& resetCommands)
{
    if (!device || !takeFirmwareFile(manager, fileName, FixedFrameReadBound))
        return false;
    m_allLinesAcknowledged = false;
    // With no reset commands the device is taken to be in its bootloader already, and the erase is
    // sent at once.
    if (resetCommands.isEmpty())
        eraseInBootloader(device);
    else
        resetIntoBootloader(resetCommands, device);
    return true;
}

void AbstractFirmwareCommunicator::resetIntoBootloader(const QList<char>& resetCommands,
                                                       QSharedPointer<MovraDeviceInfo> device)
{
    m_updateDevice = device;
    m_updating = 1;
    for (const char command : resetCommands)
        sendApplicationCommand(command, device);
    emit sendDeviceResponseToUpdater(nsFirmware::ReconnectToBootloader, nsFirmware::InProgress, 5);
    emit sendMessageToProgressDialog(ProgressMessages::ResettingToBootloader);
    // Known devices are cleared before the wait, and the reconnect timer then asks for the device
    // through the chosen route.
    emit sendClearAvailableDevices();
    startReconnectTimer(ReconnectDelayMs);
}

void AbstractFirmwareCommunicator::eraseInBootloader(QSharedPointer<MovraDeviceInfo> device)
{
    m_updating = 1;
    emit sendMessageToProgressDialog(ProgressMessages::ErasingHexFile);
    emit sendClearAvailableDevices();
    sendBootloaderCommand(nsFirmware::EraseFlash, device);
}

void AbstractFirmwareCommunicator::handleBootInfoOrHexUpdateReply(const QSharedPointer<MovraDeviceInfo>& device,
                                                                  const QByteArray& reply, int versionIndex,
                                                                  CrcReplyForm crcForm)
{
    if (reply.isEmpty())
        return;
    // Anything other than boot info goes to the hex update handler; the versions are sent only
    // when BootInfoReply can read them.
    if (reply.at(0) != nsFirmware::ReadBootInfo) {
        handleHexUpdateReply(device, reply, crcForm);
        return;
    }
    DeviceVersions versions;
    if (BootInfoReply::versions(reply, versionIndex, &versions))
        emit sendInstalledVersionToUpdater(getDeviceIdentifier(device), versions, device->uid());
}

bool AbstractFirmwareCommunicator::handleHexUpdateReply(QSharedPointer<MovraDeviceInfo> device, const QByteArray& reply,
                                                        CrcReplyForm crcForm)
{
    if (reply.isEmpty())
        return false;
    // Returns true for erase, program and CRC replies even when they are ignored, and false for
    // any other code, so a caller can try its own handlers.
    switch (reply.at(0)) {
    case nsFirmware::EraseFlash:
        if (isUpdating())
            onHexEraseDone(device);
        return true;
    case nsFirmware::ProgramFlash:
        if (isUpdating())
            onLinesAcknowledged(device, reply);
        return true;
    case nsFirmware::ReadCrc:
        if (!isUpdating())
            return true;
        // Raw replies are read with escape handling; other forms are read as already decoded.
        if (crcForm == CrcReplyForm::Raw) {
            onCrcReceived(device, reply);
            return true;
        }
        break;
    default: return false;
    }
    quint16 crc = 0;
    if (!m_fileManager || !readDecodedCrc(reply, &crc))
        return true;
    compareImageCrc(device, crc, nsFirmware::ReadCrc, nsFirmware::JumpToApplication);
    return true;
}

void AbstractFirmwareCommunicator::startReconnectTimer(int delayMs)
{
    // A positive override replaces every delay passed in.
    m_reconnectTimer->start(m_reconnectDelayOverrideMs > 0 ? m_reconnectDelayOverrideMs : delayMs);
}

void AbstractFirmwareCommunicator::startRetryTimer(QSharedPointer<MovraDeviceInfo> device, char stepCode)
{
    m_lastPacketDevice = device;
    m_retryStepCode = stepCode;
    // Each new step starts counting its re-sends from zero.
    m_retryCount = 0;
    m_retryTimer->start(m_retryIntervalMs);
}

void AbstractFirmwareCommunicator::stopRetryTimer()
{
    m_retryTimer->stop();
    m_retryCount = 0;
}

void AbstractFirmwareCommunicator::setRetryTiming(int intervalMs, int maxRetries)
{
    m_retryIntervalMs = intervalMs;
    m_maxRetries = maxRetries;
}

AbstractFirmwareCommunicator::RecordFill
AbstractFirmwareCommunicator::fillProgramPayload(QByteArray& payload, int maxRecords, int readBound,
                                                 const std::function<bool(const QByteArray&)>& fits)
{
    m_recordTooLong = false;
    if (!m_fileManager)
        return RecordFill::NoRecord;
    if (m_rewindBeforeRead && !m_fileManager->rewind())
        return RecordFill::NoRecord;
    // readBound counts hex characters, so each record needs readBound / 2 + 1 bytes. For example,
    // 100 gives a 51-byte buffer.
    readBound = qBound(2, readBound, FirmwareFileManager::LineBufferSize);
    QByteArray record(readBound / 2 + 1, 0);
    for (int i = 0; i < maxRecords; ++i) {
        const FirmwareFileManager::ReadPosition before = m_fileManager->readPosition();
        const quint16 length = m_fileManager->readNextRecord(reinterpret_cast<uchar*>(record.data()), readBound);
        // A zero length means there is no record left. On the first read that gives NoRecord;
        // after that the frame is sent with what it holds.
        if (length == 0) {
            if (i == 0)
                return RecordFill::NoRecord;
            continue;
        }
        const QByteArray candidate = payload + record.left(length);
        if (!fits(candidate)) {
            // The record that does not fit is unread, so it starts the next frame; if it is the
            // first record, no frame can ever hold it.
            m_fileManager->restoreReadPosition(before);
            if (i == 0) {
                m_recordTooLong = true;
                return RecordFill::DoesNotFit;
            }
            break;
        }
        payload = candidate;
    }
    return RecordFill::Filled;
}

AbstractFirmwareCommunicator::RecordFill
AbstractFirmwareCommunicator::fillGrowingFramePayload(QByteArray& payload, int maxRecords, int readBound, int byteLimit)
{
    // The candidate plus two more bytes must fit within byteLimit. For example, a limit of 64
    // allows 62 payload bytes.
    const auto fits = [byteLimit](const QByteArray& candidate) { return candidate.size() + 2 <= byteLimit; };
    return fillProgramPayload(payload, maxRecords, readBound, fits);
}

AbstractFirmwareCommunicator::RecordFill AbstractFirmwareCommunicator::fillFixedFramePayload(QByteArray& payload,
                                                                                             int room)
{
    const auto fits = [room](const QByteArray& candidate) {
        // Measured after the CRC is added and the frame escaped, so every escape byte counts
        // against the room.
        return BootloaderFrame::escapedSize(BootloaderFrame::withCrc(candidate)) <= room;
    };
    return fillProgramPayload(payload, FixedFrameRecords, FixedFrameReadBound, fits);
}

QByteArray AbstractFirmwareCommunicator::crcRequestPayload(char code)
{
    if (!m_fileManager)
        return {};
    const FirmwareImageInformation info = m_fileManager->getImageInformation();
    QByteArray payload;
    // Eleven bytes: the code, the start address and the length as four bytes each, low byte first,
    // then the CRC low and high. For example, start 0x1D000000 gives 00 00 00 1D.
    payload.append(code);
    for (int shift = 0; shift < 32; shift += 8)
        payload.append(char(info.startAddress >> shift));
    for (int shift = 0; shift < 32; shift += 8)
        payload.append(char(info.length >> shift));
    payload.append(char(info.crc & 0xFF));
    payload.append(char(info.crc >> 8));
    return payload;
}

QByteArray AbstractFirmwareCommunicator::commandPayload(char code, const QSharedPointer<MovraDeviceInfo>& device)
{
    QByteArray payload(1, code);
    switch (code) {
    case nsFirmware::ReadBootInfo:
    case nsFirmware::EraseFlash:
    case nsFirmware::JumpToApplication: return payload.append(char(0x00));
    case nsFirmware::ProgramFlash:
        startRetryTimer(device, code);
        if (fillFixedFramePayload(payload, BootloaderFrame::FixedFrameRoom) != RecordFill::Filled)
            return {};
        return payload;
    case nsFirmware::ReadCrc: return crcRequestPayload(code);
    // Unknown codes give an empty payload, which makes sendFramedCommand send nothing.
    default: return {};
    }
}

bool AbstractFirmwareCommunicator::sendFramedCommand(char code, const QSharedPointer<MovraDeviceInfo>& device,
                                                     const std::function<QByteArray(const QByteArray&)>& frame)
{
    const QByteArray payload = commandPayload(code, device);
    if (payload.isEmpty())
        return false;
    const QByteArray packet = frame(payload);
    if (packet.isEmpty())
        return false;
    // Stored before sending, so the re-send timer repeats exactly this packet.
    m_lastPacket = packet;
    emit sendCommandToDevice(device, packet);
    awaitReplyTo(code);
    // A jump ends the update here: the file is closed and m_updating cleared.
    if (code == nsFirmware::JumpToApplication || code == nsFirmware::ChannelJumpToApplication)
        finishFirmwareFile();
    return true;
}

bool AbstractFirmwareCommunicator::sendFixedFrameCommand(char code, QSharedPointer<MovraDeviceInfo> device)
{
    return sendFramedCommand(code, device, [](const QByteArray& payload) {
        // The base framing: the payload with its CRC, in the fixed frame without a prefix.
        return BootloaderFrame::fixedFrame(BootloaderFrame::withCrc(payload));
    });
}

void AbstractFirmwareCommunicator::beginSectorErase(quint32 sectorCount)
{
    // Resets the sector counters and failure count before sector replies are handled by
    // onSectorErased.
    m_sectorCount = sectorCount;
    m_sectorIndex = 0;
    m_eraseDone = false;
    m_eraseFailures = 0;
}

void AbstractFirmwareCommunicator::finishFirmwareFile()
{
    if (m_fileManager) {
        // Same rule as the destructor: a downloaded file is removed, and a file the user chose is
        // only closed.
        if (m_serverUpdate)
            m_fileManager->closeAndRemoveFile();
        else
            m_fileManager->closeFile();
    }
    m_updating = 0;
}
