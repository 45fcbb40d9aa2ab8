// The Devices tab's firmware update from the catalogue: from a
// press on "Update from server" to the download, the hand-over of the file
// to the firmware updater, the motherboard step after the channels, and the
// progress and result shown for both update buttons. The manual flow is in
// VEKUpdaterWidgetManualUpdate.cpp.

#include "app/updater/VEKUpdaterWidget.h"
#include "ui_UpdaterWidgetUi.h"

#include "app/catalogue/NetworkCommunicator.h"
#include "app/catalogue/UpdaterInformationHandler.h"
#include "app/dialogs/ButtonIdentifiers.h"
#include "app/dialogs/ChoiceDialog.h"
#include "app/dialogs/CypressChoiceDialog.h"
#include "app/dialogs/ProgressDialog.h"
#include "app/updater/CloseLock.h"
#include "app/updater/DeviceTypeRules.h"
#include "app/updater/DisplayTables.h"
#include "app/updater/FirmwareFilePatterns.h"
#include "app/updater/ProgressCoalescer.h"
#include "app/updater/UpdateButtonsHold.h"
#include "app/updater/UpdaterWidgetHelpers.h"
#include "device/usb/UsbIds.h"
#include "firmware/core/ProgressMessages.h"
#include "firmware/fpga/ConsoleChannelCommunicator.h"
#include "firmware/updater/FirmwareUpdater.h"

#include <QDesktopServices>
#include <QFile>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

using namespace nsUpdaterWidget;
using nsFirmware::ButtonIdentifier;
using nsUpdater::DeviceIdentifier;

namespace {

// The driver may go and come back after a success: the flow, and with it the
// close lock and the buttons, wait this long after its box.
constexpr int FlowEndDelayMs = 5000;
constexpr int ChannelPauseMs = 3000;

const char* const CameraDriverPage = "https://www.theimagingsource.com/support/downloads-for-windows/";

} // namespace

// Wires the firmware updater's reports, the progress dialog's forced exit and both update buttons
// to their handlers, then creates the button hold and the two timers. It must run before any flow
// starts, because beginFlow and endFlowIfIdle use the hold and both timers without checking them.
void VEKUpdaterWidget::connectFirmwareUpdateFlow()
{
    FirmwareUpdater* updater = m_firmwareUpdater.data();
    connect(updater, &FirmwareUpdater::sendDeviceResponseToView, this,
            &VEKUpdaterWidget::onFirmwareUpdaterResponseReceived);
    connect(updater, &FirmwareUpdater::sendMessageToProgressDialog, this,
            &VEKUpdaterWidget::onSendMessageToProgressDialogReceived);
    connect(updater, &FirmwareUpdater::sendFileProgressToProgressDialog, this,
            &VEKUpdaterWidget::onModifyFileProgressDialogReceived);
    connect(updater, &FirmwareUpdater::sendCloseProgressDialog, this, &VEKUpdaterWidget::onCloseProgressDialogReceived);
    connect(updater, &FirmwareUpdater::sendStartMotherboardUpdate, this,
            &VEKUpdaterWidget::onStartMotherboardUpdateReceived);
    connect(m_progressDialog.data(), &ProgressDialog::sendForcedExit, this,
            &VEKUpdaterWidget::onProgressForceExitReceived);
    connect(m_ui->pb_updateDevice, &QPushButton::clicked, this, &VEKUpdaterWidget::onUpdateDeviceClicked);
    connect(m_ui->pb_updateDeviceManually, &QPushButton::clicked, this,
            &VEKUpdaterWidget::onUpdateDeviceManuallyClicked);
    // The hold is what beginFlow disables and endFlowIfIdle enables again, so both buttons change
    // together for the whole flow.
    m_updateButtons = std::make_unique<UpdateButtonsHold>(m_ui->pb_updateDevice, m_ui->pb_updateDeviceManually);

    // Started only by showUpdateCompleted. While it runs, endFlowIfIdle keeps the flow. Because it
    // is single-shot, it is no longer active when its timeout calls endFlowIfIdle, so that call
    // can end the flow.
    m_flowEndTimer = new QTimer(this);
    m_flowEndTimer->setSingleShot(true);
    m_flowEndTimer->setTimerType(Qt::PreciseTimer);
    connect(m_flowEndTimer, &QTimer::timeout, this, &VEKUpdaterWidget::endFlowIfIdle);
    // No slot is connected here: waitForChannels connects the check for each wait afresh.
    m_channelWaitTimer = new QTimer(this);
    m_channelWaitTimer->setSingleShot(true);
}

// Only the first selected row counts. With no selection this returns null, and every caller must
// handle that.
QTreeWidgetItem* VEKUpdaterWidget::selectedDeviceRow() const
{
    const QList<QTreeWidgetItem*> selected = m_ui->treeWidget_device->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// The type whose first record carries the name of the row's type row.
int VEKUpdaterWidget::selectedRowType(QTreeWidgetItem* row) const
{
    // Without a row there is no type, and callers take -1 as "no update".
    if (!row)
        return -1;
    // A child row is looked up through its parent; a top-level row is its own type row.
    const QTreeWidgetItem* typeRow = row->parent() ? row->parent() : row;
    // The rules are walked in their table order, and the first type whose first record's name
    // equals column 0 of the type row wins. Types without records are skipped.
    for (const DeviceTypeRules::Row& rule : DeviceTypeRules::rows()) {
        const QList<FirmwareInformation> records = firmwareRecords(rule.type);
        if (!records.isEmpty() && records.first().name == typeRow->text(0))
            return rule.type;
    }
    return -1;
}

QList<FirmwareInformation> VEKUpdaterWidget::firmwareRecords(int deviceType) const
{
    return m_informationHandler->getFirmwareInformationList(deviceType);
}

// Position -1 is the last address.
QString VEKUpdaterWidget::address(const QList<FirmwareInformation>& records, int position)
{
    // Only the first record's addresses are used. An empty record list gives an empty address,
    // which requestFirmwareFile later answers with the no-address box.
    return records.isEmpty() ? QString() : filterAt(records.first().urls, position);
}

QSharedPointer<MovraDeviceInfo> VEKUpdaterWidget::firstAvailableDevice(int deviceType) const
{
    // Only the first available device of the type is used; with none, callers get a null pointer.
    const QList<QSharedPointer<MovraDeviceInfo>> devices =
        m_firmwareUpdater->getAvailableDevices(static_cast<DeviceIdentifier>(deviceType));
    return devices.isEmpty() ? QSharedPointer<MovraDeviceInfo>() : devices.first();
}

void VEKUpdaterWidget::beginFlow()
{
    // A second call while a flow runs does nothing, so nested starts (a report, a press, the USB3
    // follow-up) never hold the buttons or the close lock twice.
    if (m_session.running)
        return;
    m_session.running = true;
    // A tab's download may have shown its progress: the dialog is the flow's now.
    m_dialogTabDownload.clear();
    // Closing here keeps a tab's progress lines from mixing with the update's.
    if (m_progressDialog->isVisible())
        closeProgressDialog();
    m_updateButtons->hold();
    m_closeLock->setHeld(CloseLock::FirmwareFlow, true);
}

void VEKUpdaterWidget::endFlowIfIdle()
{
    // The flow ends only when nothing of it is pending: no download, no update, no channel wait
    // and no delay after success. Any of these that finishes later must call this again, and
    // calling it without a flow does nothing.
    if (!m_session.running || m_session.downloading || m_session.updating || m_channelWaitTimer->isActive()
        || m_flowEndTimer->isActive())
        return;
    m_session.running = false;
    m_updateButtons->release();
    m_closeLock->setHeld(CloseLock::FirmwareFlow, false);
}

// Updates start only from a flow; a report without one still shows an
// update under way, which the window must not cut off.
void VEKUpdaterWidget::updateReportArrived()
{
    // With a flow running, the update's own start already marked it.
    if (m_session.running)
        return;
    beginFlow();
    // Marking the update keeps endFlowIfIdle from ending this flow until the update's result has
    // been shown.
    m_session.updating = true;
}

bool VEKUpdaterWidget::beginUpdate(QTreeWidgetItem*& row, int& deviceType)
{
    // Each attempt starts from a fresh session, the USB3 driver follow-up's too.
    m_session.startAfresh();
    // Exactly one connected device is required. With none, the box gets the driver page as its
    // argument; with two or more, the several-devices box is shown.
    if (m_connectedDeviceCount != 1) {
        if (m_connectedDeviceCount > 1)
            showSeveralDevicesBox();
        else
            showUpdateBox(UpdateFlowBox::NoDeviceConnected, QString::fromLatin1(CameraDriverPage));
        return false;
    }
    row = selectedDeviceRow();
    // The buttons are disabled without a selected device row; the USB3
    // driver follow-up starts its update without the buttons.
    if (!row || !row->parent()) {
        showUpdateBox(UpdateFlowBox::NoDeviceSelected);
        return false;
    }
    // A child row whose type row matches no record name gives -1, and the update stops without a
    // box.
    deviceType = selectedRowType(row);
    return deviceType >= 0;
}

// A press while a flow runs does nothing (the buttons are disabled then).
void VEKUpdaterWidget::onUpdateDeviceClicked(bool)
{
    if (m_session.running)
        return;
    // The flow is begun before the work so that every box and dialog in it runs under the close
    // lock. The endFlowIfIdle after it ends the flow at once when nothing was started, for example
    // after a cancel or a refusal.
    beginFlow();
    updateFromServer();
    endFlowIfIdle();
}

void VEKUpdaterWidget::updateFromServer()
{
    QTreeWidgetItem* row = nullptr;
    int deviceType = -1;
    if (!beginUpdate(row, deviceType))
        return;
    const QList<FirmwareInformation> records = firmwareRecords(deviceType);
    QString url;
    bool proceed = true;
    // Both must hold: the selection returns false when it is refused, cancelled or waiting for the
    // channels, and it clears proceed when it has only opened the driver page.
    if (selectServerFirmwareUrl(deviceType, records, url, proceed) && proceed)
        startFirmwareDownload(records, url);
}

// A type's wrong-port rule: the box, and no update.
bool VEKUpdaterWidget::refusedForWrongPort(const DeviceTypeRules::Row& rule, const QString& firstUid)
{
    // WrongPortBox refuses every time. WrongPortOverNetwork refuses only when the first record's
    // uid contains "192.168".
    const bool wrongPort = rule.effects.testFlag(DeviceTypeRules::WrongPortBox)
                           || (rule.effects.testFlag(DeviceTypeRules::WrongPortOverNetwork)
                               && firstUid.contains(QLatin1String("192.168")));
    if (wrongPort)
        showWrongPortBox();
    return wrongPort;
}

// What a type's update sets before its rule runs, whichever button started it.
void VEKUpdaterWidget::applyUpdateEffects(const DeviceTypeRules::Row& rule)
{
    if (rule.effects.testFlag(DeviceTypeRules::Usb3FollowUp))
        m_session.usb3FollowUp = true;
    if (rule.effects.testFlag(DeviceTypeRules::MotherboardPhase))
        m_session.motherboardPhase = true;
}

bool VEKUpdaterWidget::firstDeviceHasProductId(int deviceType, quint16 productId) const
{
    const QSharedPointer<MovraDeviceInfo> device = firstAvailableDevice(deviceType);
    // No available device counts as a different product id.
    return device && device->pid() == productId;
}

bool VEKUpdaterWidget::selectServerFirmwareUrl(int deviceType, const QList<FirmwareInformation>& records, QString& url,
                                               bool& proceed)
{
    // Returns true with the address set when a download should follow, and false when it is
    // refused, cancelled or deferred to the channel wait.
    const DeviceTypeRules::Row& rule = DeviceTypeRules::of(deviceType);
    // value(0) gives an empty record when there are no records, so its empty uid never triggers
    // the network refusal.
    if (refusedForWrongPort(rule, records.value(0).uid))
        return false;
    // The effects are set before any choice, so they stay set even when the user cancels below.
    applyUpdateEffects(rule);
    // Empty without a selection, so the name rules below then find neither name.
    const QString rowText = selectedDeviceRow() ? selectedDeviceRow()->text(0) : QString();
    using Rule = DeviceTypeRules::ServerRule;
    switch (rule.server) {
    case Rule::None: return false;
    case Rule::FirstAddress: url = address(records, 0); return true;
    case Rule::LastAddress: url = address(records, -1); return true;
    // The bootloader's product id takes the first address; any other device, or none at all, takes
    // the last.
    case Rule::RotaryJointByProductId:
        url = address(records, firstDeviceHasProductId(deviceType, nsUsbIds::RotaryJointBootloaderProductId) ? 0 : -1);
        return true;
    case Rule::ChooseCypressBoard: return chooseCypressBoardUrl(records, url);
    // No download follows: proceed is cleared while true is returned. A page that cannot be opened
    // is reported in the status bar with a timeout of 0.
    case Rule::OpenCameraDriverPage: {
        proceed = false;
        const QUrl page(QString::fromLatin1(CameraDriverPage));
        if (!QDesktopServices::openUrl(page))
            emit sendMessageToStatusBar(
                tr("The page %1 could not be opened: no web browser is available.").arg(page.toString()), 0);
        return true;
    }
    case Rule::ChooseChannelsFamily: return chooseChannelsUrl(records, url);
    case Rule::ChooseConsole: return chooseConsoleUrl(records, url);
    case Rule::ChooseGQZ3: return chooseGQZ3Url(records, url);
    case Rule::ChooseKAVOR: return chooseKAVORUrl(records, url);
    // Yes leads to the motherboard choice and Ok to the channel choice; a cancel means no update.
    case Rule::ChooseMotherboardOrChannels:
        switch (askMotherboardOrChannels()) {
        case QMessageBox::Yes: return chooseMotherboardUrl(url);
        case QMessageBox::Ok: return chooseChannelUrlForMotherboard(url);
        default: return false;
        }
    case Rule::HKTRByName:
        // HKTR8 is checked first, so a name with both texts takes the first address. A name with
        // neither gives no download and no box.
        if (rowText.contains(QLatin1String("HKTR8"))) {
            url = address(records, 0);
            return true;
        }
        if (rowText.contains(QLatin1String("HKTR4"))) {
            url = address(records, 1);
            return true;
        }
        return false;
    case Rule::SarvantiByName:
        // A name with Motor or Disk takes the last address; every other name takes the first.
        url = address(records,
                      rowText.contains(QLatin1String("Motor")) || rowText.contains(QLatin1String("Disk")) ? -1 : 0);
        return true;
    }
    // Reached only with a rule value that no case names.
    return false;
}

bool VEKUpdaterWidget::chooseCypressBoardUrl(const QList<FirmwareInformation>& records, QString& url)
{
    CypressChoiceDialog dialog;
    // Modal. The three boards take the first, second and last address; a close without a board
    // button means no update.
    dialog.exec();
    switch (static_cast<CypressChoiceDialog::CypressButtonIdentifier>(dialog.buttonIdentifier())) {
    case CypressChoiceDialog::CypressButtonIdentifier::GQZ3Button: url = address(records, 0); return true;
    case CypressChoiceDialog::CypressButtonIdentifier::GQZ3KAVORButton: url = address(records, 1); return true;
    case CypressChoiceDialog::CypressButtonIdentifier::TV720Button: url = address(records, -1); return true;
    default: return false;
    }
}

bool VEKUpdaterWidget::chooseChannelsUrl(const QList<FirmwareInformation>& records, QString& url)
{
    ChoiceDialog dialog;
    // Only the electrophysiology, photometry and microscope buttons stay, and they take the first,
    // second and last address.
    dialog.hideButton(ButtonIdentifier::LightSourceButton);
    dialog.hideButton(ButtonIdentifier::KAVORButton);
    dialog.exec();
    switch (static_cast<ButtonIdentifier>(dialog.buttonIdentifier())) {
    case ButtonIdentifier::ElectrophyButton: url = address(records, 0); return true;
    case ButtonIdentifier::PhotometryButton: url = address(records, 1); return true;
    case ButtonIdentifier::MicroscopeButton: url = address(records, -1); return true;
    default: return false;
    }
}

bool VEKUpdaterWidget::chooseConsoleUrl(const QList<FirmwareInformation>& records, QString& url)
{
    switch (askMotherboardOrChannels()) {
    case QMessageBox::Yes:
        m_session.motherboardPhase = true;
        // The console motherboard address is used, not the record's own.
        url = m_consoleMotherboardUrl;
        return true;
    case QMessageBox::Ok: {
        QString channelUrl;
        const QStringList urls = records.isEmpty() ? QStringList() : records.first().urls;
        // The first of the first record's addresses that the channel communicator accepts is used.
        // With none, an empty address goes on to channelsFromServer.
        for (const QString& candidate : urls) {
            if (ConsoleChannelCommunicator::takesFile(candidate)) {
                channelUrl = candidate;
                break;
            }
        }
        return channelsFromServer(channelUrl, url);
    }
    default: return false;
    }
}

// The USB3 driver follow-up is already set (the type's effects).
bool VEKUpdaterWidget::chooseGQZ3Url(const QList<FirmwareInformation>& records, QString& url)
{
    switch (askMotherboardOrChannels()) {
    case QMessageBox::Yes:
        m_session.motherboardPhase = true;
        // Yes takes the first address and marks the motherboard phase; Ok takes the last.
        url = address(records, 0);
        return true;
    case QMessageBox::Ok: url = address(records, -1); return true;
    default: return false;
    }
}

bool VEKUpdaterWidget::chooseKAVORUrl(const QList<FirmwareInformation>& records, QString& url)
{
    const QSharedPointer<MovraDeviceInfo> device = firstAvailableDevice(nsUpdater::KAVOR);
    // A value of -1 when no KAVOR device is available. Example: a one-channel device takes address
    // 1 for the motherboard and 2 for the channels; any other count, -1 included, takes 0 and 3.
    const int channels = device ? device->channelCount() : -1;
    switch (askMotherboardOrChannels()) {
    case QMessageBox::Yes:
        m_session.motherboardPhase = true;
        url = address(records, channels == 1 ? 1 : 0);
        return true;
    case QMessageBox::Ok: url = address(records, channels == 1 ? 2 : 3); return true;
    default: return false;
    }
}

bool VEKUpdaterWidget::chooseMotherboardUrl(QString& url)
{
    // Marked before the question, so a cancel leaves the phase marked.
    m_session.motherboardPhase = true;
    switch (showUpdateBox(UpdateFlowBox::WhichDevice)) {
    case UpdateFlowAnswer::FirstChoice: url = m_lightSourceMotherboardUrl; return true;
    case UpdateFlowAnswer::SecondChoice: url = m_consoleMotherboardUrl; return true;
    default: return false;
    }
}

bool VEKUpdaterWidget::chooseChannelUrlForMotherboard(QString& url)
{
    ChoiceDialog dialog;
    // The light source and KAVOR take the last address of their own type's records. The two
    // consoles go through channelsFromServer, which may defer the download to the channel wait.
    dialog.hideButton(ButtonIdentifier::MicroscopeButton);
    dialog.exec();
    switch (static_cast<ButtonIdentifier>(dialog.buttonIdentifier())) {
    case ButtonIdentifier::LightSourceButton: url = address(firmwareRecords(nsUpdater::LightSource), -1); return true;
    case ButtonIdentifier::KAVORButton: url = address(firmwareRecords(nsUpdater::KAVOR), -1); return true;
    case ButtonIdentifier::ElectrophyButton:
        return channelsFromServer(address(firmwareRecords(nsUpdater::ElectrophysiologyConsole), -1), url);
    case ButtonIdentifier::PhotometryButton:
        return channelsFromServer(address(firmwareRecords(nsUpdater::FiberPhotometryConsole), -1), url);
    default: return false;
    }
}

// The answer is the button's role, whatever the language: Yes for
// Motherboard, Ok for Channels, Cancel otherwise.
QMessageBox::StandardButton VEKUpdaterWidget::askMotherboardOrChannels()
{
    // First choice maps to Yes, second choice to Ok, and anything else, closing the box included,
    // to Cancel.
    switch (showUpdateBox(UpdateFlowBox::MotherboardOrChannels)) {
    case UpdateFlowAnswer::FirstChoice: return QMessageBox::Yes;
    case UpdateFlowAnswer::SecondChoice: return QMessageBox::Ok;
    default: return QMessageBox::Cancel;
    }
}

bool VEKUpdaterWidget::askConsolePortChange()
{
    // True only for Ok; a custom choice or a cancel declines.
    return showUpdateBox(UpdateFlowBox::ConsolePortChange) == UpdateFlowAnswer::Ok;
}

void VEKUpdaterWidget::showWrongPortBox()
{
    showUpdateBox(UpdateFlowBox::WrongPort);
}

void VEKUpdaterWidget::showSeveralDevicesBox()
{
    showUpdateBox(UpdateFlowBox::SeveralDevices);
}

// Every box of the update flow: its texts, icon and buttons from the table,
// its texts translated here. The argument fills the place-marker of the text
// or, when the text has none, of the informative text.
UpdateFlowAnswer VEKUpdaterWidget::showUpdateBox(UpdateFlowBox which, const QString& argument, const QString& reason)
{
    const UpdateFlowBoxTexts& texts = updateFlowBoxTexts(which);
    // Texts are translated in the table's context when it gives one, and otherwise in this
    // class's.
    const auto translated = [&texts](const char* source) {
        return texts.context ? QCoreApplication::translate(texts.context, source) : tr(source);
    };
    // A shared text takes the place of the table's own text.
    QString text = texts.sharedText ? shared(*texts.sharedText) : translated(texts.text);
    QString informativeText = texts.informativeText ? translated(texts.informativeText) : QString();
    // The marker is looked for in the untranslated source. Example: the not-a-firmware box
    // receives the file name in whichever of its texts holds the one marker.
    if (QByteArray(texts.text).contains("%1"))
        text = text.arg(argument);
    else if (texts.informativeText && QByteArray(texts.informativeText).contains("%1"))
        informativeText = informativeText.arg(argument);
    // The reason follows after a blank line, so it stays apart from the informative text.
    if (!reason.isEmpty())
        informativeText += tr("\n\nError information : %1").arg(reason);

    QMessageBox box;
    box.setIcon(texts.icon);
    if (texts.title)
        box.setWindowTitle(translated(texts.title));
    box.setText(text);
    if (!informativeText.isEmpty())
        box.setInformativeText(informativeText);
    // A choice with no text adds no button and yields null, so its answer can never be returned.
    const auto addChoice = [&box, &translated](const UpdateFlowBoxButton& choice) -> QAbstractButton* {
        if (!choice.text && !choice.sharedText)
            return nullptr;
        QPushButton* button =
            box.addButton(choice.sharedText ? shared(*choice.sharedText) : translated(choice.text), choice.role);
        if (choice.minimumWidth > 0)
            button->setMinimumWidth(choice.minimumWidth);
        return button;
    };
    const QAbstractButton* first = addChoice(texts.first);
    const QAbstractButton* second = addChoice(texts.second);
    // Standard buttons are added after the custom ones.
    box.setStandardButtons(texts.buttons);
    if (texts.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(texts.defaultButton);

    // Custom buttons are recognised by the clicked button, not by exec's code. Otherwise only Ok
    // is Ok: every other close, Escape included, is Cancel.
    const int result = box.exec();
    if (first && box.clickedButton() == first)
        return UpdateFlowAnswer::FirstChoice;
    if (second && box.clickedButton() == second)
        return UpdateFlowAnswer::SecondChoice;
    return result == QMessageBox::Ok ? UpdateFlowAnswer::Ok : UpdateFlowAnswer::Cancel;
}

// The selected type's rule says whether its console channels answer on the
// service port only.
bool VEKUpdaterWidget::selectedTypeWaitsForChannels() const
{
    // Asks the rule of the type found from the current selection.
    return DeviceTypeRules::of(selectedRowType(selectedDeviceRow())).effects.testFlag(DeviceTypeRules::ChannelsWait);
}

// False while the channels are waited for: the download follows the wait.
bool VEKUpdaterWidget::channelsFromServer(const QString& channelUrl, QString& url)
{
    // Waiting returns false, so no download starts now; the check after the wait starts it
    // instead.
    if (selectedTypeWaitsForChannels()) {
        waitForChannelsForServer(channelUrl);
        return false;
    }
    // Without a wait, the channel address is used as it is, even when empty.
    url = channelUrl;
    return true;
}

void VEKUpdaterWidget::waitForChannelsForServer(const QString& url)
{
    // The address is captured by value, so the later check downloads the file chosen now.
    waitForChannels([this, url] { checkChannelConnectionForServerSelection(url); });
}

// The console's channels answer on its service port: the user moves the
// cable, and the channels are looked for again a while later.
void VEKUpdaterWidget::waitForChannels(const std::function<void()>& checkAgain)
{
    // Set before the box and cleared again if the user declines. With no timer started, the
    // caller's endFlowIfIdle can then end the flow.
    m_firmwareUpdater->setWaitingForChannels(true);
    if (!askConsolePortChange()) {
        m_firmwareUpdater->setWaitingForChannels(false);
        return;
    }
    m_session.waitingForChannels = true;
    emit sendMessageToStatusBar(shared(ProgressMessages::WaitingForChannels), StatusMessageMs);
    // Drops every earlier connection of the timer, so a previous wait's check never runs alongside
    // this one.
    m_channelWaitTimer->disconnect();
    connect(m_channelWaitTimer, &QTimer::timeout, this, checkAgain);
    // While this runs, endFlowIfIdle keeps the flow open.
    m_channelWaitTimer->start(ChannelWaitMs);
}

void VEKUpdaterWidget::checkChannelConnectionForServerSelection(QString serverLink)
{
    // A flag still set after the wait means no channel connection came. The flow then ends with
    // only a status message.
    if (m_firmwareUpdater->isWaitingForChannels()) {
        emit sendMessageToStatusBar(shared(ProgressMessages::ChannelsConnectionNotReceived), StatusMessageMs);
        endFlowIfIdle();
        return;
    }
    emit sendMessageToStatusBar(shared(ProgressMessages::ChannelsConnectionReceived), StatusMessageMs);
    const QList<FirmwareInformation> channels = firmwareRecords(nsUpdater::Channels);
    // The uid of the first channels record goes into the session; an empty list leaves it empty.
    m_session.selectedDeviceUid = channels.isEmpty() ? QString() : channels.first().uid;
    // The console needs a moment on its service port before the download.
    requestFirmwareFile(QUrl(serverLink), ChannelPauseMs);
    // The timer is no longer active here, and a started download keeps the flow open through the
    // downloading flag.
    endFlowIfIdle();
}

void VEKUpdaterWidget::startFirmwareDownload(const QList<FirmwareInformation>& records, const QString& url)
{
    QTreeWidgetItem* row = selectedDeviceRow();
    // The row's place among its type's rows picks its record. Example: the third child takes
    // records[2]. A top-level row takes 0.
    const int index = row && row->parent() ? row->parent()->indexOfChild(row) : 0;
    // A place past the list's end gives an empty record and so an empty uid.
    m_session.selectedDeviceUid = records.value(index).uid;
    requestFirmwareFile(QUrl(url));
}

void VEKUpdaterWidget::startMotherboardDownload(const QList<FirmwareInformation>& records)
{
    // The type comes from the first record, with -1 for an empty list.
    const int type = records.isEmpty() ? -1 : records.first().deviceType;
    // A type whose rule's motherboard step is the first address uses its own first address. Every
    // other type uses the light source motherboard address.
    const QString url = DeviceTypeRules::of(type).motherboardStep == DeviceTypeRules::MotherboardStep::FirstAddress
                            ? address(records, 0)
                            : m_lightSourceMotherboardUrl;
    requestFirmwareFile(QUrl(url));
}

// A file that is not a firmware image would be saved where it does not
// belong and then programmed by nothing: it is not downloaded at all.
void VEKUpdaterWidget::requestFirmwareFile(const QUrl& url, int pauseMs)
{
    // The name is checked before anything is requested, and it is kept for the progress headline.
    m_session.downloadFileName = NetworkCommunicator::downloadFileName(url);
    if (!isProgrammableFirmwareName(m_session.downloadFileName)) {
        closeProgressDialog();
        // An empty address gets the no-address box; otherwise the box names the refused file. In
        // both cases downloading stays false, so the flow can end.
        if (url.isEmpty())
            showUpdateBox(UpdateFlowBox::NoFirmwareAddress);
        else
            showUpdateBox(UpdateFlowBox::NotAFirmwareFile, m_session.downloadFileName);
        return;
    }
    showDownloadTexts(url);
    // Blocks the calling thread for the pause; only the check after the channel wait passes one.
    if (pauseMs > 0)
        QThread::msleep(pauseMs);
    // Set before the request, so the flow stays open until the download's end clears it.
    m_session.downloading = true;
    emit sendRequestToNetwork(url, false);
}

void VEKUpdaterWidget::startProgramming(const QString& filePath, bool serverMode)
{
    // While waiting for the channels, the file is programmed as a channels update whatever row is
    // selected.
    int deviceType = nsUpdater::Channels;
    if (!m_session.waitingForChannels) {
        QTreeWidgetItem* row = selectedDeviceRow();
        const QTreeWidgetItem* typeRow = row && row->parent() ? row->parent() : row;
        // The type row's user data gives the type, and no selection gives -1.
        deviceType = typeRow ? typeRow->data(0, Qt::UserRole).toInt() : -1;
    }
    FirmwareInformation record;
    // The last record whose uid matches is used. With no match, the empty record gives an empty
    // version and a digit of -1.
    for (const FirmwareInformation& candidate : firmwareRecords(deviceType)) {
        if (candidate.uid == m_session.selectedDeviceUid)
            record = candidate;
    }
    const QString& channelVersion = record.channelInstalledVersion;
    // Example: installed version "3.1" gives 3. If the type's motherboard digit is 3 and the
    // motherboard phase is marked, the file is programmed as a motherboard.
    const int digit =
        !channelVersion.isEmpty() && channelVersion.at(0).isDigit() ? channelVersion.at(0).digitValue() : -1;
    // Some types program their motherboard part as a motherboard, by their installed channel version.
    const int motherboardDigit = DeviceTypeRules::of(deviceType).motherboardDigit;
    if (m_session.motherboardPhase && motherboardDigit >= 0 && digit == motherboardDigit)
        deviceType = nsUpdater::Motherboard;
    using Start = FirmwareUpdater::StartResult;
    // Before the start: its first reports may come from inside it.
    const bool wasUpdating = m_session.updating;
    const bool previousEnded = m_session.updateEnded;
    m_session.updating = true;
    m_session.updateEnded = false;
    const Start result = m_firmwareUpdater->startUpdate(filePath, deviceType, m_session.selectedDeviceUid,
                                                        m_session.motherboardPhase, serverMode);
    // A refusal because an update is running must not undo that update's state, so the earlier
    // values come back.
    if (result == Start::UpdateRunning) {
        // Still the running update's: its own end, and its mode, go on as
        // before. A download is the program's own: refused, it goes.
        m_session.updating = wasUpdating;
        m_session.updateEnded = previousEnded;
        // Only a server-mode file is removed; a manually chosen file stays where it is.
        if (serverMode)
            QFile::remove(filePath);
    } else {
        // The mode is kept for the motherboard step and the USB3 follow-up. Any outcome other than
        // Started clears updating, so the flow can end.
        m_session.serverMode = serverMode;
        if (result != Start::Started)
            m_session.updating = false;
    }
    switch (result) {
    case Start::NoSuchDevice: showUpdateBox(UpdateFlowBox::DeviceNotConnected); break;
    case Start::FileRefused:
        showUpdateBox(UpdateFlowBox::FileNotAccessible, filePath, m_firmwareUpdater->fileRefusal());
        break;
    case Start::FileNotAllowed: showUpdateBox(UpdateFlowBox::FileNotUsable, filePath); break;
    // An instrument the update cannot reach where it is connected.
    case Start::WrongLink: showWrongPortBox(); break;
    case Start::UpdateRunning: showUpdateBox(UpdateFlowBox::UpdateRunning); break;
    case Start::Started: break;
    }
    // Cleared after every attempt, whatever its outcome.
    m_firmwareUpdater->setWaitingForChannels(false);
}

void VEKUpdaterWidget::onStartMotherboardUpdateReceived()
{
    // The channel update has ended; the motherboard's is the flow's next step.
    updateReportArrived();
    // The channel update is over; the motherboard step marks its own download or update.
    m_session.updating = false;
    QTreeWidgetItem* row = selectedDeviceRow();
    const int deviceType = selectedRowType(row);
    // No type for the selection means no motherboard step, so a box is shown and the flow may end.
    if (deviceType < 0) {
        showUpdateBox(UpdateFlowBox::MotherboardStepFailed);
        endFlowIfIdle();
        return;
    }
    m_session.motherboardPhase = true;
    const QList<FirmwareInformation> records = firmwareRecords(deviceType);
    // The row is not null here, because a type was found for it.
    const int index = row->parent() ? row->parent()->indexOfChild(row) : 0;
    m_session.selectedDeviceUid = records.value(index).uid;
    // The step follows the mode of the update that just ended: server mode downloads, manual mode
    // asks for a file.
    if (m_session.serverMode)
        startMotherboardDownload(records);
    else
        chooseMotherboardFileAfterChannels(row);
    endFlowIfIdle();
}

void VEKUpdaterWidget::showProgressDialogOnce()
{
    if (!m_progressDialog->isVisible())
        m_progressDialog->show();
}

void VEKUpdaterWidget::onFirmwareUpdaterResponseReceived(char cmd, nsFirmware::MessageStatus status, int progress)
{
    // An update ends once: nothing it reports afterwards shows, and a
    // Success is never followed by an Error box.
    if (m_session.updateEnded)
        return;
    updateReportArrived();
    // Progress only updates the bar; the update stays open.
    if (status == nsFirmware::InProgress) {
        showFirmwareProgressStep(cmd, progress);
        return;
    }
    // Any status other than InProgress ends the update, and the flag is set first so that later
    // reports are dropped.
    m_session.updateEnded = true;
    // The end of an update empties the dialog: nothing held back may land
    // in it afterwards.
    m_firmwareProgress->discard();
    // Queued, so the result box appears after this slot has returned. Updating stays true until
    // then, so the flow cannot end in between.
    QMetaObject::invokeMethod(
        this, [this, cmd, status] { showUpdateResult(cmd, status); }, Qt::QueuedConnection);
}

void VEKUpdaterWidget::showUpdateResult(char cmd, nsFirmware::MessageStatus status)
{
    // Until now the update's end was still on its way: the flow went on.
    m_session.updating = false;
    // An error closes the dialog and shows a box with the text for the failed step.
    if (status == nsFirmware::Error) {
        closeProgressDialog();
        showUpdateBox(UpdateFlowBox::UpdateFailed, firmwareErrorText(cmd));
    } else if (!m_session.usb3FollowUp) {
        showUpdateCompleted();
    } else {
        // The updater is told to expect the device to come back before the user is asked about the
        // driver update.
        m_firmwareUpdater->setReadyToReceiveDevice();
        // Any answer other than Ok shows the completion instead of the driver update.
        if (showUpdateBox(UpdateFlowBox::Usb3FollowUp) != UpdateFlowAnswer::Ok) {
            showUpdateCompleted();
        } else {
            // Cleared before the second update starts, so that update's success is not followed by
            // another driver question.
            m_session.usb3FollowUp = false;
            closeProgressDialog();
            // The same flow goes on into the driver's update; it ends as
            // soon as nothing of it is pending.
            if (m_session.serverMode)
                updateFromServer();
            else
                updateManually();
        }
    }
    endFlowIfIdle();
}

void VEKUpdaterWidget::showFirmwareProgressStep(char cmd, int progress)
{
    // Steps take the reported progress out of 100.
    int maximum = 100;
    int value = progress;
    QString headline;
    switch (cmd) {
    case nsFirmware::ReadBootInfo:
        headline = tr("<b>Reset To Bootloader</b>");
        // Resetting to the bootloader and the external programmer pass a maximum and a value of 0
        // instead of the reported progress.
        maximum = 0;
        value = 0;
        break;
    case nsFirmware::EraseFlash:
    case nsFirmware::ChannelEraseFlash: headline = tr("<b>Erasing Firmware</b>"); break;
    case nsFirmware::ExternalProgrammer:
        headline = tr("<b>Updating Firmware</b> [%1]").arg(m_session.downloadFileName);
        maximum = 0;
        value = 0;
        break;
    default: headline = tr("<b>Updating Firmware</b> [%1]").arg(m_session.downloadFileName); break;
    }
    // The bar is set after the dialog is shown.
    showProgressDialogOnce();
    m_firmwareProgress->setBar(headline, maximum, value);
}

QString VEKUpdaterWidget::firmwareErrorText(char cmd) const
{
    // Erase and CRC steps have their own texts, for the device and its channels alike; every other
    // step gives "Unknown error".
    switch (cmd) {
    case nsFirmware::EraseFlash:
    case nsFirmware::ChannelEraseFlash: return tr("Erasing firmware completed with error");
    case nsFirmware::ReadCrc:
    case nsFirmware::ChannelReadCrc: return tr("CRC verification failed");
    case nsFirmware::ReconnectToBootloader:
        return tr("The specified device did not reconnect by itself. Try reconnecting it manually.");
    default: return tr("Unknown error");
    }
}

void VEKUpdaterWidget::showUpdateCompleted()
{
    closeProgressDialog();
    showUpdateBox(UpdateFlowBox::UpdateCompleted);
    // The flow stays open for the delay after the box, and the timer's timeout then ends it.
    m_flowEndTimer->start(FlowEndDelayMs);
}

void VEKUpdaterWidget::onSendMessageToProgressDialogReceived(QString detailsInformation)
{
    // Nothing shows after an update's end.
    if (m_session.updateEnded)
        return;
    updateReportArrived();
    // Held progress is flushed first, so the lines keep their order in the dialog.
    m_firmwareProgress->flush();
    showProgressDialogOnce();
    m_progressDialog->appendDetailsInformation(detailsInformation);
}

void VEKUpdaterWidget::onModifyFileProgressDialogReceived(QString detailsInformation)
{
    // The line goes through the coalescer, which may hold it back.
    m_firmwareProgress->setLastLine(detailsInformation);
}

void VEKUpdaterWidget::onCloseProgressDialogReceived()
{
    closeProgressDialog();
}

// A firmware update under way is stopped before closing is allowed again:
// the window must not close while packets still go to the device. The
// catalogue client drops every download it runs, the tabs' too.
void VEKUpdaterWidget::onProgressForceExitReceived()
{
    // The order matters: held progress is dropped, every download is stopped and the tabs'
    // downloads are forgotten, then the update and the channel wait are stopped.
    m_firmwareProgress->discard();
    emit sendForceExitToNetwork();
    m_tabDownloads.clear();
    tabDownloadEnded();
    m_firmwareUpdater->stopUpdate();
    m_channelWaitTimer->stop();
    // Both flags are cleared here, because neither the download nor the update reports its end
    // after a forced exit.
    m_session.downloading = false;
    m_session.updating = false;
    // The delay after a success is not stopped, so a flow that had just succeeded still waits that
    // delay out.
    endFlowIfIdle();
}
