// The Devices tab's manual firmware update: the file dialog and
// its filters by device type, with their questions, the manual form of the
// console-channel wait and the motherboard file after the channels. The
// hand-over and the result are those of VEKUpdaterWidgetServerUpdate.cpp.

#include "app/updater/VEKUpdaterWidget.h"

#include "app/dialogs/ButtonIdentifiers.h"
#include "app/dialogs/ChoiceDialog.h"
#include "app/dialogs/CypressChoiceDialog.h"
#include "app/updater/DeviceTypeRules.h"
#include "app/updater/FirmwareFilePatterns.h"
#include "app/updater/UpdaterWidgetHelpers.h"
#include "device/usb/UsbIds.h"
#include "firmware/core/ProgressMessages.h"
#include "firmware/updater/FirmwareUpdater.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>

using namespace nsUpdaterWidget;
using nsFirmware::ButtonIdentifier;

namespace {

// Turns a possibly empty filter into zero or one name filters, so callers never hand the dialog a
// list holding one empty string.
QStringList oneFilter(const QString& filter)
{
    return filter.isEmpty() ? QStringList() : QStringList { filter };
}

QString desktopFolder()
{
    // value(0) yields an empty string instead of failing when Qt reports no desktop location.
    return QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
}

} // namespace

// A press while a flow runs does nothing (the buttons are disabled then).
void VEKUpdaterWidget::onUpdateDeviceManuallyClicked(bool)
{
    if (m_session.running)
        return;
    // The flow opens before any question and closes here only if nothing is left pending. A
    // channel wait started by channelsFromFile keeps it open, and
    // checkChannelConnectionForManualSelection closes it when the wait ends.
    beginFlow();
    updateManually();
    endFlowIfIdle();
}

void VEKUpdaterWidget::updateManually()
{
    // row and deviceType are filled by beginUpdate. A false return ends here, and
    // onUpdateDeviceManuallyClicked then closes the flow through endFlowIfIdle.
    QTreeWidgetItem* row = nullptr;
    int deviceType = -1;
    if (!beginUpdate(row, deviceType))
        return;
    // With no records, records.value(0) gives a default FirmwareInformation, so
    // setManualFileFilter still runs with an empty uid and no filters.
    const QList<FirmwareInformation> records = firmwareRecords(deviceType);
    QFileDialog dialog;
    dialog.setDirectory(desktopFolder());
    // False means the type has no manual rule, the port was refused, a question was declined, or a
    // channel wait took over; in each case no file dialog opens.
    if (!setManualFileFilter(deviceType, records.value(0), &dialog))
        return;
    execFirmwareFileDialog(records, &dialog);
}

void VEKUpdaterWidget::execFirmwareFileDialog(const QList<FirmwareInformation>& records, QFileDialog* dialog)
{
    QTreeWidgetItem* row = selectedDeviceRow();
    // The record is picked by the selected row's position under its parent. A top-level row or no
    // selection uses 0. For example, the third child of a group gives index 2 and so records[2];
    // an index past the end yields a default record with an empty uid.
    const int index = row && row->parent() ? row->parent()->indexOfChild(row) : 0;
    // The uid is stored before the dialog opens, so it is set even when the user then cancels.
    m_session.selectedDeviceUid = records.value(index).uid;
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    const QString path = dialog->selectedFiles().first();
    // Only the file name is kept for the session, e.g. "C:/fw/board.hex" gives "board.hex";
    // startProgramming still gets the full path.
    m_session.downloadFileName = QFileInfo(path).fileName();
    startProgramming(path, false);
}

// The port check comes first, so a refused device gets none of the type's effects.
// applyUpdateEffects runs before any question, so its effects stay in place even if the user then
// cancels. A true return opens the dialog with whatever filters were set here.
bool VEKUpdaterWidget::setManualFileFilter(int deviceType, FirmwareInformation information, QFileDialog* dialog)
{
    const DeviceTypeRules::Row& rule = DeviceTypeRules::of(deviceType);
    if (refusedForWrongPort(rule, information.uid))
        return false;
    applyUpdateEffects(rule);
    // Read once for the Sarvanti cases; it is empty when no row is selected.
    const QString rowText = selectedDeviceRow() ? selectedDeviceRow()->text(0) : QString();
    const QStringList& filters = information.filters;
    using Rule = DeviceTypeRules::ManualRule;
    switch (rule.manual) {
    // None stops without a dialog, while NoFilter opens the dialog with no name filters set.
    case Rule::None: return false;
    case Rule::NoFilter: return true;
    case Rule::AllFilters: dialog->setNameFilters(filters); return true;
    case Rule::RotaryJointByProductId:
        // The first filter is used when the first device of this type reports the rotary joint
        // bootloader product id; otherwise filterAt is given index -1.
        dialog->setNameFilters(oneFilter(
            filterAt(filters, firstDeviceHasProductId(deviceType, nsUsbIds::RotaryJointBootloaderProductId) ? 0 : -1)));
        return true;
    case Rule::BootloaderByDevice: return setBootloaderFileFilter(information, dialog);
    case Rule::ChooseChannelsFamily: return setChannelsFileFilter(dialog);
    case Rule::ChooseConsole: return setConsoleFileFilter(information, dialog);
    case Rule::ChooseMemoryManagerPart: return setMemoryManagerFileFilter(information, dialog);
    case Rule::ChooseGQZ3: return setGQZ3FileFilter(information, dialog);
    case Rule::LastFilterChannelsFirst:
        dialog->setNameFilters(oneFilter(filterAt(filters, -1)));
        return askChannelsFirst();
    case Rule::ChooseKAVOR: return setKAVORFileFilter(dialog);
    case Rule::ChooseMotherboardOrChannels:
        dialog->setWindowTitle(tr("Choose the Motherboard Firmware File (.hex)"));
        return setMotherboardFileFilter(selectedDeviceRow(), dialog);
    case Rule::ChooseCypressBoard: return setUSB3DriverFileFilter(information, dialog);
    case Rule::SarvantiByName:
        // A row text containing either "Motor" or "Disk" picks the disk driver pattern. For
        // example, "Disk Driver" gives the disk pattern, while "Driver" gives the plain one.
        dialog->setNameFilters({ rowText.contains(QLatin1String("Motor")) || rowText.contains(QLatin1String("Disk"))
                                     ? SarvantiDiskDriverFirmwarePattern
                                     : SarvantiDriverFirmwarePattern });
        return true;
    case Rule::SarvantiGen2ByName:
        // Only "Disk" is checked here, so a "Motor" row gets the plain Gen2 pattern.
        dialog->setNameFilters({ rowText.contains(QLatin1String("Disk")) ? SarvantiGen2DiskDriverFirmwarePattern
                                                                         : SarvantiGen2DriverFirmwarePattern });
        return true;
    }
    // A rule value not handled by the switch opens the dialog with no filter set.
    return true;
}

bool VEKUpdaterWidget::setChannelsFileFilter(QFileDialog* dialog)
{
    // Only the electrophy, photometry and microscope buttons remain, and each maps to exactly one
    // pattern. Any other identifier returns false, so no file dialog opens.
    ChoiceDialog choice;
    choice.hideButton(ButtonIdentifier::LightSourceButton);
    choice.hideButton(ButtonIdentifier::KAVORButton);
    choice.exec();
    switch (static_cast<ButtonIdentifier>(choice.buttonIdentifier())) {
    case ButtonIdentifier::ElectrophyButton: dialog->setNameFilters({ QWMFirmwarePattern }); return true;
    case ButtonIdentifier::PhotometryButton: dialog->setNameFilters({ TRZFirmwarePattern }); return true;
    case ButtonIdentifier::MicroscopeButton: dialog->setNameFilters({ MicroscopeDriverFirmwarePattern }); return true;
    default: return false;
    }
}

bool VEKUpdaterWidget::setBootloaderFileFilter(const FirmwareInformation& information, QFileDialog* dialog)
{
    QStringList chosen;
    // Every bootloader-mode device is checked, and each match overwrites chosen, so the last
    // matching device decides. The PIC32 branch matches on product id alone, whatever the uid.
    // With no match the list stays empty, and the dialog still opens.
    const QList<QSharedPointer<MovraDeviceInfo>> devices =
        m_firmwareUpdater->getAvailableDevices(nsUpdater::Bootloader);
    for (const QSharedPointer<MovraDeviceInfo>& device : devices) {
        if (!device)
            continue;
        const bool same = device->uid() == information.uid;
        const QByteArray firmware = device->motherboardFirmware();
        if (same && firmware == "HLX_58")
            chosen = { HLX58FirmwarePattern };
        else if (same && firmware == "HLX_58_Gen2")
            chosen = { HLX58Gen2FirmwarePattern };
        else if (device->pid() == nsUsbIds::PIC32BootloaderProductId)
            chosen = { KZR410FirmwarePattern, KOTWGen3FirmwarePattern, SarvantiGen2DriverFirmwarePattern };
        else if (same && firmware.contains("Motherboard") && device->releaseNumber() == 1)
            chosen = information.filters;
    }
    dialog->setNameFilters(chosen);
    return true;
}

bool VEKUpdaterWidget::setConsoleFileFilter(const FirmwareInformation& information, QFileDialog* dialog)
{
    // Yes means the motherboard, with filter index 0 and the motherboard phase set. Ok means the
    // channels, with filter index -1 routed through channelsFromFile, which may start a channel
    // wait and return false. Any other answer cancels.
    switch (askMotherboardOrChannels()) {
    case QMessageBox::Yes:
        dialog->setWindowTitle(tr("Choose the Motherboard Firmware File (.hex)"));
        m_session.motherboardPhase = true;
        dialog->setNameFilters(oneFilter(filterAt(information.filters, 0)));
        return true;
    case QMessageBox::Ok: {
        QStringList filters;
        if (!channelsFromFile(oneFilter(filterAt(information.filters, -1)), filters))
            return false;
        dialog->setNameFilters(filters);
        return true;
    }
    default: return false;
    }
}

bool VEKUpdaterWidget::setMemoryManagerFileFilter(const FirmwareInformation& information, QFileDialog* dialog)
{
    // FirstChoice is the motherboard and SecondChoice the channels; unlike the console rule,
    // choosing the channels here starts no channel wait.
    const UpdateFlowAnswer answer = showUpdateBox(UpdateFlowBox::WhichPart);
    if (answer == UpdateFlowAnswer::FirstChoice) {
        m_session.motherboardPhase = true;
        dialog->setNameFilters(oneFilter(filterAt(information.filters, 0)));
        dialog->setWindowTitle(tr("Choose the Motherboard Firmware File (.hex)"));
        return true;
    }
    if (answer == UpdateFlowAnswer::SecondChoice) {
        dialog->setNameFilters(oneFilter(filterAt(information.filters, -1)));
        dialog->setWindowTitle(tr("Choose the Channel(s) Firmware File (.hex)"));
        return true;
    }
    return false;
}

// The USB3 driver follow-up is already set (the type's effects).
bool VEKUpdaterWidget::setGQZ3FileFilter(const FirmwareInformation& information, QFileDialog* dialog)
{
    switch (askMotherboardOrChannels()) {
    case QMessageBox::Yes:
        m_session.motherboardPhase = true;
        dialog->setWindowTitle(tr("Choose the Motherboard Firmware File (.hex)"));
        dialog->setNameFilters(oneFilter(filterAt(information.filters, 0)));
        return true;
    // The channel choice takes its filter directly, with no channel wait and no channels-first
    // question.
    case QMessageBox::Ok: dialog->setNameFilters(oneFilter(filterAt(information.filters, -1))); return true;
    default: return false;
    }
}

bool VEKUpdaterWidget::setKAVORFileFilter(QFileDialog* dialog)
{
    const QSharedPointer<MovraDeviceInfo> device = firstAvailableDevice(nsUpdater::KAVOR);
    // channelCount is -1 when no KAVOR device is found. Only exactly one channel picks the
    // KAVOR-only pattern; no device, 0 or 2 channels give the one-channel pattern.
    const int channels = device ? device->channelCount() : -1;
    dialog->setNameFilters({ channels == 1 ? KAVOROnlyFirmwarePattern : KAVOROneChannelFirmwarePattern });
    // The filter is already set, but the dialog opens only if the channels-first question is
    // answered Ok.
    return askChannelsFirst();
}

bool VEKUpdaterWidget::setMotherboardFileFilter(QTreeWidgetItem* row, QFileDialog* dialog)
{
    const QString name = row ? row->text(0) : QString();
    QStringList filters;
    switch (askMotherboardOrChannels()) {
    case QMessageBox::Yes:
        m_session.motherboardPhase = true;
        appendMotherboardFileFilters(name, filters);
        dialog->setWindowTitle(QStringLiteral("Choose the Motherboard Firmware File (.hex)"));
        break;
    case QMessageBox::Ok:
        // Cleared explicitly, so a motherboard phase left set by an earlier flow does not carry
        // into a channel update.
        m_session.motherboardPhase = false;
        dialog->setWindowTitle(QStringLiteral("Choose the Channel(s) Firmware File (.hex)"));
        if (!chooseChannelFileFilter(name, filters))
            return false;
        break;
    default: return false;
    }
    dialog->setNameFilters(filters);
    return true;
}

void VEKUpdaterWidget::appendMotherboardFileFilters(const QString& name, QStringList& filters)
{
    // Sets the phase itself as well, so every caller gets the motherboard phase.
    m_session.motherboardPhase = true;
    // "LightSource" is tested before "Console", so a name holding both gets the light-source
    // patterns; a name holding neither gets all four patterns.
    if (name.contains(QLatin1String("LightSource")))
        filters << PQWFirmwarePattern << PQWKAVOROnlyFirmwarePattern << PQWKAVOROneChannelFirmwarePattern;
    else if (name.contains(QLatin1String("Console")))
        filters << KJWFirmwarePattern;
    else
        filters << KJWFirmwarePattern << PQWFirmwarePattern << PQWKAVOROnlyFirmwarePattern
                << PQWKAVOROneChannelFirmwarePattern;
}

bool VEKUpdaterWidget::chooseChannelFileFilter(const QString& name, QStringList& filters)
{
    ChoiceDialog choice;
    // Light-source or KAVOR rows hide electrophy and photometry, Console rows hide light source
    // and KAVOR, and other names keep all four. The microscope button is always hidden.
    if (name.contains(QLatin1String("LightSource")) || name.contains(QLatin1String("KAVOR"))) {
        choice.hideButton(ButtonIdentifier::ElectrophyButton);
        choice.hideButton(ButtonIdentifier::PhotometryButton);
    } else if (name.contains(QLatin1String("Console"))) {
        choice.hideButton(ButtonIdentifier::LightSourceButton);
        choice.hideButton(ButtonIdentifier::KAVORButton);
    }
    choice.hideButton(ButtonIdentifier::MicroscopeButton);
    choice.exec();
    switch (static_cast<ButtonIdentifier>(choice.buttonIdentifier())) {
    // Light source and KAVOR add their patterns and then ask the channels-first question.
    // Electrophy and photometry go through channelsFromFile, which may defer to a channel wait.
    case ButtonIdentifier::LightSourceButton:
        filters << LightSourceDefaultFirmwarePattern << HybridChannelFirmwarePattern;
        return askChannelsFirst();
    case ButtonIdentifier::KAVORButton: {
        const QSharedPointer<MovraDeviceInfo> device = firstAvailableDevice(nsUpdater::KAVOR);
        const int channels = device ? device->channelCount() : -1;
        filters << (channels == 1 ? KAVOROnlyFirmwarePattern : KAVOROneChannelFirmwarePattern);
        return askChannelsFirst();
    }
    case ButtonIdentifier::ElectrophyButton: return channelsFromFile({ QWMFirmwarePattern }, filters);
    case ButtonIdentifier::PhotometryButton: return channelsFromFile({ TRZFirmwarePattern }, filters);
    default: return false;
    }
}

bool VEKUpdaterWidget::setUSB3DriverFileFilter(const FirmwareInformation& information, QFileDialog* dialog)
{
    CypressChoiceDialog choice;
    choice.exec();
    QString filter;
    switch (static_cast<CypressChoiceDialog::CypressButtonIdentifier>(choice.buttonIdentifier())) {
    // GQZ3 takes filter index 0, GQZ3 with KAVOR index 1, and TV720 index -1.
    case CypressChoiceDialog::CypressButtonIdentifier::GQZ3Button: filter = filterAt(information.filters, 0); break;
    case CypressChoiceDialog::CypressButtonIdentifier::GQZ3KAVORButton:
        filter = filterAt(information.filters, 1);
        break;
    case CypressChoiceDialog::CypressButtonIdentifier::TV720Button: filter = filterAt(information.filters, -1); break;
    default: return false;
    }
    // The FX3 image pattern is always appended, so the dialog lists at most two filters, or only
    // the FX3 one when the picked filter is empty.
    dialog->setNameFilters(oneFilter(filter) << FX3ImagePattern);
    return true;
}

void VEKUpdaterWidget::chooseMotherboardFileAfterChannels(QTreeWidgetItem* row)
{
    QFileDialog dialog;
    dialog.setWindowTitle(tr("Choose the Motherboard Firmware File (.hex)"));
    dialog.setDirectory(desktopFolder());
    const QString name = row ? row->text(0) : QString();
    // Every branch includes the hybrid motherboard pattern, unlike appendMotherboardFileFilters;
    // in the fallback branch it is listed first.
    if (name.contains(QLatin1String("LightSource")))
        dialog.setNameFilters({ PQWFirmwarePattern, PQWKAVOROnlyFirmwarePattern, PQWKAVOROneChannelFirmwarePattern,
                                HybridMotherboardFirmwarePattern });
    else if (name.contains(QLatin1String("Console")))
        dialog.setNameFilters({ KJWFirmwarePattern, HybridMotherboardFirmwarePattern });
    else
        dialog.setNameFilters({ HybridMotherboardFirmwarePattern, KJWFirmwarePattern, PQWFirmwarePattern,
                                PQWKAVOROnlyFirmwarePattern, PQWKAVOROneChannelFirmwarePattern });
    // A cancelled dialog or no selected file is reported as a motherboard that was not updated.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        motherboardNotUpdated();
        return;
    }
    const QString path = dialog.selectedFiles().first();
    m_session.downloadFileName = QFileInfo(path).fileName();
    startProgramming(path, false);
    // If m_session.updating is still false after startProgramming, the result is reported the same
    // way as a cancel.
    if (!m_session.updating)
        motherboardNotUpdated();
}

void VEKUpdaterWidget::motherboardNotUpdated()
{
    // The progress dialog is closed before the message box is shown.
    closeProgressDialog();
    showUpdateBox(UpdateFlowBox::MotherboardNotUpdated);
}

bool VEKUpdaterWidget::askChannelsFirst()
{
    // Only Ok lets the file dialog open; any other answer stops the flow.
    return showUpdateBox(UpdateFlowBox::ChannelsFirst) == UpdateFlowAnswer::Ok;
}

// False while the channels are waited for: the file dialog follows the wait.
bool VEKUpdaterWidget::channelsFromFile(const QStringList& channelFilters, QStringList& filters)
{
    // When the type waits for channels, the filters are handed to the wait and the caller gets
    // false. Otherwise they are appended to the caller's list.
    if (selectedTypeWaitsForChannels()) {
        waitForChannelsForManual(channelFilters);
        return false;
    }
    filters << channelFilters;
    return true;
}

void VEKUpdaterWidget::waitForChannelsForManual(const QStringList& filters)
{
    // The filters are captured by value, so they outlive the caller's list until the wait ends.
    waitForChannels([this, filters] { checkChannelConnectionForManualSelection(filters); });
}

void VEKUpdaterWidget::checkChannelConnectionForManualSelection(QStringList filters)
{
    // Runs when the wait ends; this is where a flow kept open by the wait is closed.
    chooseChannelFileAfterWait(filters);
    endFlowIfIdle();
}

void VEKUpdaterWidget::chooseChannelFileAfterWait(const QStringList& filters)
{
    // Still waiting after the wait ended means the channels never connected, so the user gets a
    // status message and no dialog.
    if (m_firmwareUpdater->isWaitingForChannels()) {
        emit sendMessageToStatusBar(shared(ProgressMessages::ChannelsConnectionNotReceived), StatusMessageMs);
        return;
    }
    emit sendMessageToStatusBar(shared(ProgressMessages::ChannelsConnectionReceived), StatusMessageMs);
    QFileDialog dialog;
    dialog.setNameFilters(filters);
    const QList<FirmwareInformation> channels = firmwareRecords(nsUpdater::Channels);
    // The uid of the first channel record is used, or an empty uid when there is none.
    m_session.selectedDeviceUid = channels.isEmpty() ? QString() : channels.first().uid;
    // The wait state is checked again after the dialog closes, so a return to waiting while it was
    // open drops the chosen file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()
        || m_firmwareUpdater->isWaitingForChannels())
        return;
    m_firmwareUpdater->setWaitingForChannels(false);
    const QString path = dialog.selectedFiles().first();
    m_session.downloadFileName = QFileInfo(path).fileName();
    startProgramming(path, false);
}
