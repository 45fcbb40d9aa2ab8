// The Devices tab: the device tree's rows and
// statuses, the installed versions, and what a selected row shows in the
// panes. What differs by device type comes from DeviceTypeRules.

#include "app/updater/VEKUpdaterWidget.h"
#include "ui_UpdaterWidgetUi.h"

#include "app/catalogue/CatalogueAddresses.h"
#include "app/catalogue/UpdaterInformationHandler.h"
#include "app/updater/DeviceTypeRules.h"
#include "app/updater/DisplayTables.h"
#include "app/updater/PaneDocuments.h"
#include "app/updater/UpdateButtonsHold.h"
#include "app/updater/UpdaterWidgetHelpers.h"
#include "firmware/core/ProgressMessages.h"
#include "firmware/updater/FirmwareUpdater.h"
#include "icons/IconFont.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBrowser>
#include <QTreeWidget>

using namespace nsUpdaterWidget;
using nsUpdater::DeviceIdentifier;

namespace {

// Device rows (children of a type row) store this in column 0 instead of a device type, so
// setDeviceItemConnected can tell them from type rows and leave the connected count alone for
// them.
constexpr int DeviceRowMarker = -1;
constexpr int InitializedMessageMs = 1500;

// Wraps a translated device note in a coloured anchor; the description pane receives it as rich
// text.
QString note(const QString& text)
{
    return QStringLiteral("<a style=\"color: #4e9ccf;\">%1</a>").arg(ProgressMessages::translated(text));
}

// The deprecated-driver notice takes the place of the device description and is coloured red.
QString deprecatedNotice()
{
    return QStringLiteral("<a style=\"color: #ff0000;\">%1</a>")
        .arg(ProgressMessages::translated(ProgressMessages::NoteDeprecatedDriver));
}

// Column 1 holds 1 for a connected row and 0 otherwise, as set by setDeviceItemConnected; a null
// item counts as not connected.
bool isConnectedItem(const QTreeWidgetItem* item)
{
    return item && item->data(1, Qt::UserRole).toInt() == 1;
}

// The port byte of a USB uid (04D8-F57E-0103-05 gives 3); 0 when there is none.
int portNumber(const QString& uid)
{
    // A uid shorter than thirteen characters yields an empty or one-character slice; an empty
    // slice fails to parse, so the port shown is 0.
    bool ok = false;
    const int port = uid.mid(12, 2).toInt(&ok, 16);
    return ok ? port : 0;
}

// A pane's caption or word, in its rich text, for another. It comes before
// any version filled in, so only its first occurrence is its own.
void swapPaneWord(QString& pane, PaneWord from, PaneWord to)
{
    // The pane text is rich text, so the word is matched and replaced in its escaped form; a pane
    // that lacks the word is left unchanged.
    const QString before = paneWord(from).toHtmlEscaped();
    const qsizetype at = pane.indexOf(before);
    if (at >= 0)
        pane.replace(at, before.size(), paneWord(to).toHtmlEscaped());
}

// Stands in for a row that has no record, so every version pane shows the missing marker and no
// stale values; its uid stays empty.
FirmwareInformation missingRecord()
{
    FirmwareInformation information;
    const QString missing = nsUpdater::MissingVersionMarker;
    information.motherboardInstalledVersion = missing;
    information.motherboardAvailableVersion = missing;
    information.channelInstalledVersion = missing;
    information.channelAvailableVersion = missing;
    information.bootloaderVersion = missing;
    return information;
}

} // namespace

// Builds one top-level row per device type rule and stores the type in column 0 so typeItem and
// the selection handler can find it. Rows of StartsHidden types stay hidden until a report or a
// status slot reveals them.
void VEKUpdaterWidget::initializeDeviceTree()
{
    QTreeWidget* tree = m_ui->treeWidget_device;
    tree->clear();
    tree->setColumnCount(2);
    tree->setHeaderLabels(TreeHeaderLabels);
    for (const DeviceTypeRules::Row& rule : DeviceTypeRules::rows()) {
        auto* item = new QTreeWidgetItem(tree);
        item->setText(0, DeviceTypeRules::displayName(rule.type));
        item->setData(0, Qt::UserRole, int(rule.type));
        item->setHidden(rule.typeRow.testFlag(DeviceTypeRules::StartsHidden));
        setDeviceItemConnected(item, false);
    }
    // The rows were just created and have no children, so marking them disconnected changed
    // nothing; resetting here drops the count left from any earlier tree.
    m_connectedDeviceCount = 0;
    // Type rows are sorted once and sorting is then switched off. Device rows are appended as
    // children, and child i must stay at position i because it stands for record i of its type's
    // list.
    tree->sortItems(0, Qt::AscendingOrder);
    tree->setSortingEnabled(false);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->resizeColumnToContents(0);
    // This overrides the width just computed from the contents with half the tree's width.
    tree->setColumnWidth(0, tree->width() / 2);
    connect(tree, &QTreeWidget::currentItemChanged, this, &VEKUpdaterWidget::onDeviceTreeWidgetItemSelected);
}

// Only top-level rows are scanned, so device rows, which carry DeviceRowMarker, never match; an
// unknown type gives null.
QTreeWidgetItem* VEKUpdaterWidget::typeItem(int deviceType) const
{
    QTreeWidget* tree = m_ui->treeWidget_device;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == deviceType)
            return item;
    }
    return nullptr;
}

// Each call sets the icon (only when the icon font is available), the status text and the column-1
// flag. The counter changes only for type rows of counted types: each connected device adds one,
// because addConnectedDeviceItem marks its type row connected. A disconnect subtracts one only
// while the type row still has children, which is why removeDeviceItems calls this before taking
// the child out.
void VEKUpdaterWidget::setDeviceItemConnected(QTreeWidgetItem* item, bool connected)
{
    if (!item)
        return;
    const int value = item->data(0, Qt::UserRole).toInt();
    if (const QSharedPointer<IconFont> iconFont = iconFontInstance())
        item->setIcon(1, iconFont->makeIcon(connected ? 0 : 1, StatusGlyph, QVariantMap()));
    item->setText(
        1, ProgressMessages::translated(connected ? ProgressMessages::Connected : ProgressMessages::NotConnected));
    item->setData(1, Qt::UserRole, connected ? 1 : 0);
    if (value == DeviceRowMarker || DeviceTypeRules::of(value).typeRow.testFlag(DeviceTypeRules::NotCounted))
        return;
    if (connected)
        ++m_connectedDeviceCount;
    else if (item->childCount() > 0)
        --m_connectedDeviceCount;
}

void VEKUpdaterWidget::onDeviceConnectionStatusReceived(DeviceIdentifier deviceID, QString name, QString uid,
                                                        bool isConnected)
{
    // A disconnect is handled by uid alone; the device type passed with it is not used.
    if (!isConnected) {
        removeDeviceItems(uid);
        return;
    }
    QTreeWidgetItem* item = typeItem(deviceID);
    if (!item)
        return;
    // The last record with the same uid wins. When there is none, information keeps an empty uid.
    FirmwareInformation information;
    for (const FirmwareInformation& candidate : m_informationHandler->getFirmwareInformationList(deviceID)) {
        if (candidate.uid == uid)
            information = candidate;
    }
    // If the uid already has a record, addConnectedDeviceItem returns without adding a second row.
    // An empty uid also matches the empty default and adds nothing.
    addConnectedDeviceItem(information, deviceID, item, name, uid);
}

// Row i of a type stands for record i of its list: a uid without a record
// has no row, and taking some other row would leave every later update
// aimed at the wrong device. A uid listed under several types (a device
// that was typed anew) leaves each of them, as the model drops each record.
void VEKUpdaterWidget::removeDeviceItems(const QString& uid)
{
    // An empty uid would match any record that has no uid, so it is ignored.
    if (uid.isEmpty())
        return;
    QTreeWidget* tree = m_ui->treeWidget_device;
    bool recordFound = false;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* parentItem = tree->topLevelItem(i);
        const QList<FirmwareInformation> list =
            m_informationHandler->getFirmwareInformationList(parentItem->data(0, Qt::UserRole).toInt());
        // The last record with this uid gives the index. For example, a uid at position 2 removes
        // child 2 of this type row.
        int index = -1;
        for (int j = 0; j < list.size(); ++j) {
            if (list.at(j).uid == uid)
                index = j;
        }
        if (index < 0)
            continue;
        recordFound = true;
        // The record exists but no row was ever added for it; the model still drops the record
        // below.
        if (index >= parentItem->childCount())
            continue;
        // This must run while the child is still attached. With childCount above zero, the
        // connected count drops by one.
        setDeviceItemConnected(parentItem, false);
        QTreeWidgetItem* child = nullptr;
        {
            // The selection handler must not read a row whose record is going.
            const QSignalBlocker blocker(tree);
            child = parentItem->takeChild(index);
        }
        // A device row carries DeviceRowMarker, so this only updates its status and leaves the
        // count as it is.
        setDeviceItemConnected(child, false);
        delete child;
    }
    if (!recordFound)
        return;
    // Records are removed only after every type's row index has been read from the lists; removing
    // them first would shift the indexes.
    m_informationHandler->removeFirmwareInformation(uid);
    tree->clearSelection();
    // No row stays current either, so that choosing any row again, the
    // one that was current included, runs the selection handler; until
    // then the buttons have no device to update.
    {
        const QSignalBlocker blocker(tree);
        tree->setCurrentItem(nullptr);
    }
    // The handler's signal was blocked above, so it is run by hand with no row; this disables both
    // update buttons.
    onDeviceTreeWidgetItemSelected(nullptr, nullptr);
}

void VEKUpdaterWidget::addConnectedDeviceItem(const FirmwareInformation& information, DeviceIdentifier deviceType,
                                              QTreeWidgetItem* typeItem, const QString& name, const QString& uid)
{
    // Returns when the device already has a record or its uid is empty; the other case is a
    // missing type row.
    if (!typeItem || information.uid == uid)
        return;
    // Marking the type row connected is what adds this device to the connected count.
    setDeviceItemConnected(typeItem, true);
    // The new record is appended to the type's list and the row is appended as the last child,
    // which keeps row i paired with record i.
    m_informationHandler->addFirmwareInformation(deviceType, uid);

    auto* item = new QTreeWidgetItem(typeItem);
    item->setData(0, Qt::UserRole, DeviceRowMarker);
    const QString port = QString::number(portNumber(uid));
    const QString withPort = QStringLiteral("%1 (Port #%2)");
    // The name is compared with the untranslated bootloader constant.
    const bool isBootloader = name == ProgressMessages::Bootloader;
    const DeviceTypeRules::Row& rule = DeviceTypeRules::of(deviceType);
    switch (rule.label) {
    case DeviceTypeRules::DeviceRowLabel::NameAndPort: item->setText(0, withPort.arg(name, port)); break;
    case DeviceTypeRules::DeviceRowLabel::FpgaAndPort: item->setText(0, withPort.arg(FpgaLabel, port)); break;
    case DeviceTypeRules::DeviceRowLabel::FpgaAndPortWhenBootloader:
        item->setText(0, withPort.arg(isBootloader ? FpgaLabel : name, port));
        break;
    case DeviceTypeRules::DeviceRowLabel::NameOnly: item->setText(0, name); break;
    }
    // Devices in bootloader mode and Cypress FX3 devices get a warning icon next to their name.
    if (isBootloader || name.contains(QLatin1String("Cypress FX3")))
        item->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
    setDeviceItemConnected(item, true);
    // During the USB3 follow-up, a newly connected device of a flagged type becomes the current
    // row, which runs the selection handler for it.
    if (m_session.usb3FollowUp && rule.typeRow.testFlag(DeviceTypeRules::SelectedDuringUsb3FollowUp))
        m_ui->treeWidget_device->setCurrentItem(item);
    typeItem->setExpanded(true);
}

// A version report also connects the device, through the same path a connection status uses; when
// the uid is already listed, that step does nothing.
void VEKUpdaterWidget::onDeviceVersionReceived(QSharedPointer<nsUpdater::DeviceCommunicationInfo> infos)
{
    if (!infos)
        return;
    // Types flagged ShownByVersionReport start hidden and are revealed on their first report.
    if (DeviceTypeRules::of(infos->deviceType).typeRow.testFlag(DeviceTypeRules::ShownByVersionReport))
        setTypeItemHidden(static_cast<DeviceIdentifier>(infos->deviceType), false);
    onDeviceConnectionStatusReceived(static_cast<DeviceIdentifier>(infos->deviceType), infos->name, infos->uid, true);
    // Versions only for a device that has its row: a uid listed under
    // another type alone must keep that record as it is.
    bool hasRecord = false;
    for (const FirmwareInformation& information : m_informationHandler->getFirmwareInformationList(infos->deviceType))
        hasRecord = hasRecord || (!infos->uid.isEmpty() && information.uid == infos->uid);
    if (!hasRecord)
        return;
    // The three reported versions are stored under the record with this uid.
    m_informationHandler->setDeviceVersions(
        nsFirmware::DeviceVersions { infos->motherboardVersion, infos->channelVersion, infos->bootloaderVersion },
        infos->uid);
    emit sendMessageToStatusBar(ProgressMessages::translated(ProgressMessages::DeviceInitialized),
                                InitializedMessageMs);
}

void VEKUpdaterWidget::setTypeItemHidden(DeviceIdentifier deviceType, bool hidden)
{
    // findItems without MatchRecursive searches only top-level rows, so only the type row with
    // this exact display name can match.
    const QList<QTreeWidgetItem*> items =
        m_ui->treeWidget_device->findItems(DeviceTypeRules::displayName(deviceType), Qt::MatchExactly, 0);
    if (!items.isEmpty())
        items.first()->setHidden(hidden);
}

// A true status hides the type row and a false one shows it; the four slots below follow the same
// rule.
void VEKUpdaterWidget::onSetBootloaderItemStatusReceived(bool status)
{
    setTypeItemHidden(nsUpdater::Bootloader, status);
}

void VEKUpdaterWidget::onSetMotherboardItemStatusReceived(bool status)
{
    setTypeItemHidden(nsUpdater::Motherboard, status);
}

void VEKUpdaterWidget::onSetChannelsItemStatusReceived(bool status)
{
    setTypeItemHidden(nsUpdater::Channels, status);
}

void VEKUpdaterWidget::onSetMemoryManagerItemStatusReceived(bool status)
{
    setTypeItemHidden(nsUpdater::EEPROMMemoryManager, status);
}

void VEKUpdaterWidget::onSetUSB3CommunicationItemStatusReceived(bool status)
{
    setTypeItemHidden(nsUpdater::USB3Driver, status);
}

void VEKUpdaterWidget::onCheckForDeviceUpdateClicked(bool isChecked)
{
    // Once catalogues have been requested, applyConnectedRule and several pane rules enable the
    // manual update button.
    Q_UNUSED(isChecked)
    m_updatesChecked = true;
    emit sendRequestToNetwork(nsUpdater::firmwareCatalogueUrl(), true);
}

void VEKUpdaterWidget::keyPressEvent(QKeyEvent* event)
{
    // F7 shows or hides the manual update button; other keys are ignored so they reach the parent
    // widget.
    if (event->key() == Qt::Key_F7) {
        m_ui->pb_updateDeviceManually->setVisible(!m_ui->pb_updateDeviceManually->isVisible());
        event->accept();
        return;
    }
    event->ignore();
}

// selectionStarting and selectionApplied bracket every path through this handler, the early return
// included.
void VEKUpdaterWidget::onDeviceTreeWidgetItemSelected(QTreeWidgetItem* itemSelected,
                                                      QTreeWidgetItem* previousItemSelected)
{
    Q_UNUSED(previousItemSelected)
    m_updateButtons->selectionStarting();
    if (!itemSelected) {
        // No row: an update would have no device to aim at.
        m_ui->pb_updateDevice->setEnabled(false);
        m_ui->pb_updateDeviceManually->setEnabled(false);
        m_updateButtons->selectionApplied();
        return;
    }

    QTreeWidgetItem* parentItem = itemSelected->parent();
    // A type row carries its own type. A device row takes the type of its parent and uses its
    // child position as the record index; a type row uses index 0, so it shows the first record's
    // available versions.
    const int deviceType = (parentItem ? parentItem : itemSelected)->data(0, Qt::UserRole).toInt();
    const int index = parentItem ? parentItem->indexOfChild(itemSelected) : 0;
    const QList<FirmwareInformation> list = m_informationHandler->getFirmwareInformationList(deviceType);
    const bool recordFound = index >= 0 && index < list.size();
    const FirmwareInformation information = recordFound ? list.at(index) : missingRecord();

    QString bootloader = m_deviceBootloaderTemplate;
    QString motherboard = m_deviceMotherboardTemplate;
    QString channel = m_deviceChannelTemplate;
    QString description = m_deviceDescriptionTemplate;

    // These flags persist after the handler returns; applyConnectedRule and the motherboard pane
    // rule read them to enable the update button.
    m_motherboardUpdateAvailable =
        isNewerVersion(information.motherboardInstalledVersion, information.motherboardAvailableVersion);
    m_channelsUpdateAvailable =
        isNewerVersion(information.channelInstalledVersion, information.channelAvailableVersion);
    // A known motherboard version without a published one has not been
    // checked; no channel pair may report it as up to date.
    const bool motherboardUnchecked = information.motherboardAvailableVersion == nsUpdater::MissingVersionMarker
                                      && information.motherboardInstalledVersion != nsUpdater::MissingVersionMarker;
    // The status label shows the motherboard pair when a motherboard update is available, or when
    // the channels have none and the motherboard is unchecked. For example, installed motherboard
    // 2.1 with no published version, and no newer channel, shows the motherboard pair; otherwise
    // the label shows the channel pair.
    const bool motherboardPair = m_motherboardUpdateAvailable || (!m_channelsUpdateAvailable && motherboardUnchecked);
    m_ui->lb_infoUpdateDevice->setText(
        motherboardPair
            ? updateStatusText(information.motherboardInstalledVersion, information.motherboardAvailableVersion)
            : updateStatusText(information.channelInstalledVersion, information.channelAvailableVersion));

    // The generic version panes are filled first; the type-specific rule may then overwrite texts,
    // show or hide panes and change the buttons.
    fillVersionPanes(information, itemSelected, bootloader, motherboard, channel);
    fillDevicePanesByType(deviceType, information, itemSelected, bootloader, motherboard, channel, description);

    // A type row stands for no single device: installed versions give way to the marker, all three
    // version panes are hidden and both buttons are disabled, whatever the type rule set. Only the
    // description is kept.
    if (!parentItem) {
        const QString missing = marker();
        bootloader = m_deviceBootloaderTemplate.arg(missing);
        motherboard = m_deviceMotherboardTemplate.arg(missing, shown(information.motherboardAvailableVersion));
        channel = m_deviceChannelTemplate.arg(missing, shown(information.channelAvailableVersion));
        m_ui->textBrowser_deviceBoot->hide();
        m_ui->textBrowser_deviceMB->hide();
        m_ui->textBrowser_deviceChannel->hide();
        m_ui->pb_updateDevice->setEnabled(false);
        m_ui->pb_updateDeviceManually->setEnabled(false);
        m_ui->lb_infoUpdateDevice->hide();
    } else {
        m_ui->lb_infoUpdateDevice->show();
        // A device row without its record has nothing an update could target.
        if (!recordFound) {
            m_ui->pb_updateDevice->setEnabled(false);
            m_ui->pb_updateDeviceManually->setEnabled(false);
        }
    }

    m_ui->textBrowser_deviceBoot->setHtml(bootloader);
    m_ui->textBrowser_deviceMB->setHtml(motherboard);
    m_ui->textBrowser_deviceChannel->setHtml(channel);
    m_ui->textBrowser_deviceDesc->setHtml(description);
    m_updateButtons->selectionApplied();
}

// Only a connected row changes the buttons; for any other row they are left as they were. The
// manual button also waits for a catalogue request.
void VEKUpdaterWidget::applyConnectedRule(QTreeWidgetItem* item)
{
    if (!isConnectedItem(item))
        return;
    m_ui->pb_updateDevice->setEnabled(m_motherboardUpdateAvailable || m_channelsUpdateAvailable);
    m_ui->pb_updateDeviceManually->setEnabled(m_updatesChecked);
}

// By default only the motherboard pane is visible. Types whose rule falls through to shownPanes
// may show the other panes.
void VEKUpdaterWidget::fillVersionPanes(const FirmwareInformation& information, QTreeWidgetItem* item,
                                        QString& bootloader, QString& motherboard, QString& channel)
{
    bootloader = m_deviceBootloaderTemplate.arg(shown(information.bootloaderVersion));
    motherboard = m_deviceMotherboardTemplate.arg(shown(information.motherboardInstalledVersion),
                                                  shown(information.motherboardAvailableVersion));
    channel = m_deviceChannelTemplate.arg(shown(information.channelInstalledVersion),
                                          shown(information.channelAvailableVersion));
    applyConnectedRule(item);
    m_ui->textBrowser_deviceBoot->hide();
    m_ui->textBrowser_deviceMB->show();
    m_ui->textBrowser_deviceChannel->hide();
}

QString VEKUpdaterWidget::standardDescription(int deviceType, const QString& deviceDescription) const
{
    // The description template takes the translated description and a link to the type's web page.
    return m_deviceDescriptionTemplate.arg(ProgressMessages::translated(deviceDescription),
                                           pageLink(DeviceTypeRules::webPage(deviceType)));
}

void VEKUpdaterWidget::fillDevicePanesByType(int deviceType, const FirmwareInformation& information,
                                             QTreeWidgetItem* item, QString& bootloader, QString& motherboard,
                                             QString& channel, QString& description)
{
    using Rule = DeviceTypeRules::PaneRule;
    const DeviceTypeRules::Row& rule = DeviceTypeRules::of(deviceType);
    // A rule without a description yields an empty one.
    const QString deviceDescription = rule.description ? *rule.description : QString();
    // Standard and Deprecated fall through to the shared pane flags and extras below. Every other
    // rule sets its own panes and returns, and Nothing keeps the generic panes as they are.
    switch (rule.panes) {
    case Rule::Standard: description = standardDescription(deviceType, deviceDescription); break;
    case Rule::Deprecated:
        checkDeprecatedDriver(rule.deprecatedDigit, deviceDescription, information, item, description);
        break;
    case Rule::Bootloader: fillBootloaderPanes(information, deviceDescription, bootloader, description); return;
    case Rule::Camera: fillCameraPanes(item, deviceDescription, bootloader, motherboard, channel, description); return;
    case Rule::Channels: fillChannelsPanes(information, item, deviceDescription, bootloader, description); return;
    case Rule::Motherboard:
        fillMotherboardPanes(information, item, deviceDescription, bootloader, motherboard, description);
        return;
    case Rule::USB3Driver: fillUSB3DriverPanes(information, deviceDescription, bootloader, description); return;
    case Rule::Sarvanti: fillSarvantiPanes(information, item, deviceDescription, motherboard, description); return;
    case Rule::Nothing: return;
    }
    if (rule.shownPanes.testFlag(DeviceTypeRules::BootloaderPane))
        m_ui->textBrowser_deviceBoot->show();
    if (rule.shownPanes.testFlag(DeviceTypeRules::MotherboardPane))
        m_ui->textBrowser_deviceMB->show();
    if (rule.shownPanes.testFlag(DeviceTypeRules::ChannelPane))
        m_ui->textBrowser_deviceChannel->show();
    if (rule.paneExtras.testFlag(DeviceTypeRules::FirmwareHeading))
        swapPaneWord(motherboard, PaneWord::MotherboardHeading, PaneWord::FirmwareHeading);
    // ManualAlwaysEnabled enables the manual button even for rows that are not connected.
    if (rule.paneExtras.testFlag(DeviceTypeRules::ManualAlwaysEnabled))
        m_ui->pb_updateDeviceManually->setEnabled(true);
}

void VEKUpdaterWidget::checkDeprecatedDriver(int threshold, const QString& deviceDescription,
                                             const FirmwareInformation& information, QTreeWidgetItem* item,
                                             QString& description)
{
    const QString& channelVersion = information.channelInstalledVersion;
    // Only the first character of the installed channel version counts; an empty or non-digit
    // version gives -1, which matches no threshold. For example, with threshold 3, a version of
    // 3.2 on a row named with HKTR4 gets the red notice.
    const int digit =
        !channelVersion.isEmpty() && channelVersion.at(0).isDigit() ? channelVersion.at(0).digitValue() : -1;
    if (digit == threshold && item->parent() && item->text(0).contains(QLatin1String("HKTR4"))) {
        const QTreeWidgetItem* parentItem = item->parent();
        // The notice's link comes from the parent type's page, and both buttons are disabled
        // whatever the connection.
        description = m_deviceDescriptionTemplate.arg(
            deprecatedNotice(), pageLink(DeviceTypeRules::webPage(parentItem->data(0, Qt::UserRole).toInt())));
        m_ui->pb_updateDevice->setEnabled(false);
        m_ui->pb_updateDeviceManually->setEnabled(false);
        return;
    }
    // A type row has no parent, so it supplies its own type for the link.
    const QTreeWidgetItem* typeRow = item->parent() ? item->parent() : item;
    description = standardDescription(typeRow->data(0, Qt::UserRole).toInt(), deviceDescription);
    applyConnectedRule(item);
}

// A bootloader shows only its bootloader version. The description ends with the translated
// web-link text instead of a page link, the update button is disabled and the manual button is
// enabled.
void VEKUpdaterWidget::fillBootloaderPanes(const FirmwareInformation& information, const QString& deviceNote,
                                           QString& bootloader, QString& description)
{
    bootloader = m_deviceBootloaderTemplate.arg(shown(information.bootloaderVersion));
    description =
        m_deviceDescriptionTemplate.arg(note(deviceNote), ProgressMessages::translated(ProgressMessages::WebLink));
    m_ui->textBrowser_deviceBoot->show();
    m_ui->textBrowser_deviceMB->hide();
    m_ui->textBrowser_deviceChannel->hide();
    m_ui->pb_updateDevice->setEnabled(false);
    m_ui->pb_updateDeviceManually->setEnabled(true);
}

QString VEKUpdaterWidget::firstCameraSerialNumber() const
{
    // Only the first available camera is read; when there is none, or its pointer is null, the
    // marker is shown.
    const QList<QSharedPointer<MovraDeviceInfo>> cameras = m_firmwareUpdater->getAvailableDevices(nsUpdater::Camera);
    if (cameras.isEmpty() || !cameras.first())
        return marker();
    return cameras.first()->serialNumber();
}

// A camera reuses the bootloader pane to show its serial number, with the heading and the word
// swapped. The serial is escaped because the pane is rich text.
void VEKUpdaterWidget::fillCameraPanes(QTreeWidgetItem* item, const QString& deviceDescription, QString& bootloader,
                                       QString& motherboard, QString& channel, QString& description)
{
    const QString missing = marker();
    bootloader = m_deviceBootloaderTemplate.arg(firstCameraSerialNumber().toHtmlEscaped());
    motherboard = m_deviceMotherboardTemplate.arg(missing, missing);
    channel = m_deviceChannelTemplate.arg(missing, missing);
    description = standardDescription(nsUpdater::Camera, deviceDescription);
    swapPaneWord(bootloader, PaneWord::BootloaderHeading, PaneWord::CameraHeading);
    swapPaneWord(bootloader, PaneWord::Installed, PaneWord::SerialNumber);
    m_ui->textBrowser_deviceBoot->show();
    m_ui->textBrowser_deviceMB->hide();
    m_ui->textBrowser_deviceChannel->hide();
    // A connected camera can be updated only through the catalogue, never by hand; for a camera
    // that is not connected the buttons stay as they were.
    if (isConnectedItem(item)) {
        m_ui->pb_updateDevice->setEnabled(true);
        m_ui->pb_updateDeviceManually->setEnabled(false);
    }
}

// The channels type shows only the bootloader pane, and the marker takes the place of the page
// link.
void VEKUpdaterWidget::fillChannelsPanes(const FirmwareInformation& information, QTreeWidgetItem* item,
                                         const QString& deviceNote, QString& bootloader, QString& description)
{
    bootloader = m_deviceBootloaderTemplate.arg(shown(information.bootloaderVersion));
    description = m_deviceDescriptionTemplate.arg(note(deviceNote), marker());
    m_ui->textBrowser_deviceBoot->show();
    m_ui->textBrowser_deviceMB->hide();
    m_ui->textBrowser_deviceChannel->hide();
    applyConnectedRule(item);
}

// The motherboard type shows the bootloader and motherboard panes. For a connected row the manual
// button is enabled even before any catalogue request.
void VEKUpdaterWidget::fillMotherboardPanes(const FirmwareInformation& information, QTreeWidgetItem* item,
                                            const QString& deviceNote, QString& bootloader, QString& motherboard,
                                            QString& description)
{
    bootloader = m_deviceBootloaderTemplate.arg(shown(information.bootloaderVersion));
    motherboard = m_deviceMotherboardTemplate.arg(shown(information.motherboardInstalledVersion),
                                                  shown(information.motherboardAvailableVersion));
    description = m_deviceDescriptionTemplate.arg(note(deviceNote), marker());
    m_ui->textBrowser_deviceBoot->show();
    m_ui->textBrowser_deviceMB->show();
    m_ui->textBrowser_deviceChannel->hide();
    if (isConnectedItem(item)) {
        m_ui->pb_updateDevice->setEnabled(m_motherboardUpdateAvailable || m_channelsUpdateAvailable);
        m_ui->pb_updateDeviceManually->setEnabled(true);
    }
}

// The USB3 driver pane shows the available motherboard version under the word Available instead of
// Installed. Both buttons follow m_updatesChecked alone, connected or not.
void VEKUpdaterWidget::fillUSB3DriverPanes(const FirmwareInformation& information, const QString& deviceNote,
                                           QString& bootloader, QString& description)
{
    bootloader = m_deviceBootloaderTemplate.arg(shown(information.motherboardAvailableVersion));
    swapPaneWord(bootloader, PaneWord::Installed, PaneWord::Available);
    description =
        m_deviceDescriptionTemplate.arg(note(deviceNote), ProgressMessages::translated(ProgressMessages::WebLink));
    m_ui->textBrowser_deviceBoot->show();
    m_ui->textBrowser_deviceMB->hide();
    m_ui->textBrowser_deviceChannel->hide();
    m_ui->pb_updateDevice->setEnabled(m_updatesChecked);
    m_ui->pb_updateDeviceManually->setEnabled(m_updatesChecked);
}

void VEKUpdaterWidget::fillSarvantiPanes(const FirmwareInformation& information, QTreeWidgetItem* item,
                                         const QString& deviceDescription, QString& motherboard, QString& description)
{
    const QString text = item->text(0);
    // Rows whose name contains Motor or Disk are offered the channel's available version; all
    // other rows are offered the motherboard's. The installed side is always the motherboard
    // version.
    const bool variant = text.contains(QLatin1String("Motor")) || text.contains(QLatin1String("Disk"));
    const QString offered = variant ? information.channelAvailableVersion : information.motherboardAvailableVersion;
    motherboard = m_deviceMotherboardTemplate.arg(shown(information.motherboardInstalledVersion), shown(offered));
    const QTreeWidgetItem* typeRow = item->parent() ? item->parent() : item;
    description = standardDescription(typeRow->data(0, Qt::UserRole).toInt(), deviceDescription);
    // For a connected row, the status label computed by the handler is replaced with this pair.
    // The update button is enabled when isNewerVersion judges the offered version newer than the
    // installed motherboard version.
    if (isConnectedItem(item)) {
        m_ui->pb_updateDevice->setEnabled(isNewerVersion(information.motherboardInstalledVersion, offered));
        m_ui->lb_infoUpdateDevice->setText(updateStatusText(information.motherboardInstalledVersion, offered));
        m_ui->pb_updateDeviceManually->setEnabled(m_updatesChecked);
    }
}
