/*
 * Programs a USB 3 driver's FX3 chip by running an external download program in two stages. A
 * device with the USB 3 driver's product id first gets a boot programmer image loaded into RAM.
 * Once it comes back as the boot programmer, FirmwareUpdater hands it back through
 * onReconnectedToBootloaderReceived, and the I2C stage writes the firmware file. A device already
 * showing the boot programmer's product id goes straight to the I2C stage. Each stage ends through
 * its process or its timer, and no device commands or replies are used.
 */
#include "firmware/programmer/BootCypressFX3Communicator.h"

#include "device/usb/UsbIds.h"
#include "firmware/core/ProgressMessages.h"

const char* const BootCypressFX3Communicator::Program = "/scripts/FwDownloadApp.exe";
const char* const BootCypressFX3Communicator::BootProgrammerImage = "/scripts/CyBootProgrammer.img";

BootCypressFX3Communicator::BootCypressFX3Communicator(QObject* parent)
    : ExternalProgrammerCommunicator(parent)
{
}

// No versions are asked and no replies read: progress comes only from the download program's
// stages.
void BootCypressFX3Communicator::askForInstalledVersion(QSharedPointer<MovraDeviceInfo>)
{
}

void BootCypressFX3Communicator::onCommandReceivedFromDevice(QSharedPointer<MovraDeviceInfo>, QByteArray)
{
}

bool BootCypressFX3Communicator::updateFirmware(QString fileName, QSharedPointer<MovraDeviceInfo> device,
                                                nsFirmware::DeviceVersions)
{
    // The file path is kept because the I2C stage may run only after the reconnect, in a later
    // call.
    m_updateDevice = device;
    m_updating = 1;
    m_firmwareFilePath = fileName;
    // A null device gives product id 0.
    const quint16 productId = device ? device->pid() : 0;
    if (productId == nsUsbIds::USB3DriverProductId) {
        emit sendDeviceResponseToUpdater(nsFirmware::ExternalProgrammer, nsFirmware::InProgress, 0);
        // Stage one: -t RAM loads the boot programmer image, under RamStageTimeoutMs.
        prepareStage(ProgressMessages::ResettingToBootloader, RamStageTimeoutMs);
        connect(m_programTimer, &QTimer::timeout, this, &BootCypressFX3Communicator::onDownloadTimeout);
        connect(m_process.data(), &QProcess::finished, this,
                &BootCypressFX3Communicator::onDownloadFlashProgrammerToRAMDone);
        connect(m_process.data(), &QProcess::errorOccurred, this, &BootCypressFX3Communicator::onDownloadError);
        startStageProgram(programPath(QLatin1String(Program)),
                          { QStringLiteral("-i"), programPath(QLatin1String(BootProgrammerImage)), QStringLiteral("-t"),
                            QStringLiteral("RAM") });
    } else if (productId == nsUsbIds::FX3BootProgrammerProductId) {
        emit sendDeviceResponseToUpdater(nsFirmware::ExternalProgrammer, nsFirmware::InProgress, 0);
        runI2CStage(ProgressMessages::ProgrammingDevice);
    }
    return true;
}

void BootCypressFX3Communicator::onDownloadFlashProgrammerToRAMDone(int, QProcess::ExitStatus exitStatus)
{
    endStage();
    // Only the exit status is checked, so a normal exit with any exit code moves on; a crash ends
    // the update with Error at progress 100.
    if (exitStatus != QProcess::NormalExit) {
        m_updating = 0;
        emit sendDeviceResponseToUpdater(nsFirmware::ProgramFlash, nsFirmware::Error, 100);
        return;
    }
    // The update goes on, through the wait for the chip to come back as the
    // boot programmer and the I2C stage: it still runs until that stage ends
    // (or the re-find fails, or it is stopped), so that no other update
    // starts and arriving devices are held back meanwhile.
    emit sendClearAvailableDevices();
    startReconnectTimer(RamLoadReconnectDelayMs);
}

// Reached through FirmwareUpdater's sendReconnectedToBootloader once the boot programmer is found
// again; the found device replaces the reset chip for the rest of the update.
void BootCypressFX3Communicator::onReconnectedToBootloaderReceived(QSharedPointer<MovraDeviceInfo> deviceInfo)
{
    m_updateDevice = deviceInfo;
    emit sendMessageToProgressDialog(ProgressMessages::ResettingToBootloaderDone);
    runI2CStage(ProgressMessages::ProgrammingDevice);
}

// Stage two: -t I2C writes the firmware file kept by updateFirmware, under I2CStageTimeoutMs; its
// end goes to finishStage.
void BootCypressFX3Communicator::runI2CStage(const QString& line)
{
    prepareStage(line, I2CStageTimeoutMs);
    connect(m_programTimer, &QTimer::timeout, this, &BootCypressFX3Communicator::onDownloadTimeout);
    connect(m_process.data(), &QProcess::finished, this, &BootCypressFX3Communicator::onDownloadFirmwareImageToI2CDone);
    connect(m_process.data(), &QProcess::errorOccurred, this, &BootCypressFX3Communicator::onDownloadError);
    startStageProgram(programPath(QLatin1String(Program)),
                      { QStringLiteral("-i"), m_firmwareFilePath, QStringLiteral("-t"), QStringLiteral("I2C") });
}

void BootCypressFX3Communicator::onDownloadFirmwareImageToI2CDone(int, QProcess::ExitStatus exitStatus)
{
    finishStage(exitStatus);
}

// Errors and timeouts of both stages go to the same shared stage handlers.
void BootCypressFX3Communicator::onDownloadError(QProcess::ProcessError error)
{
    handleStageError(error);
}

void BootCypressFX3Communicator::onDownloadTimeout()
{
    handleStageTimeout();
}
