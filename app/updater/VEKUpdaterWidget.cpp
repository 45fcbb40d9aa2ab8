// The updater widget's set-up: the form, the catalogue model,
// the progress dialog, the firmware updater and the catalogue client in its
// thread; the dispatch of catalogue replies and the end of a download. The
// tabs are in VEKUpdaterWidgetDevicesTab.cpp, VEKUpdaterWidgetServerUpdate.cpp,
// VEKUpdaterWidgetManualUpdate.cpp and VEKUpdaterWidgetPluginsSoftwares.cpp.

#include "app/updater/VEKUpdaterWidget.h"
#include "ui_UpdaterWidgetUi.h"

#include "app/catalogue/DownloadProgress.h"
#include "app/catalogue/NetworkCommunicator.h"
#include "app/catalogue/UpdaterInformationHandler.h"
#include "app/dialogs/ProgressDialog.h"
#include "app/updater/CloseLock.h"
#include "app/updater/DeviceTypeRules.h"
#include "app/updater/DisplayTables.h"
#include "app/updater/PaneDocuments.h"
#include "app/updater/ProgressCoalescer.h"
#include "app/updater/UpdateButtonsHold.h"
#include "app/updater/UpdaterWidgetHelpers.h"
#include "app/updater/VersionComparison.h"
#include "firmware/core/ProgressMessages.h"
#include "firmware/updater/FirmwareUpdater.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QTextBrowser>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

using namespace nsUpdaterWidget;

namespace {

// Handed with every network status-bar message, by onNetworkReplyInfosReceived and
// onNetworkReplyMessageReceived alike, so both kinds stay on screen equally long.
constexpr int NetworkErrorMessageMs = 5000;

// The top-level keys that mark each catalogue.
const QString SoftwaresMarker = QStringLiteral("Softwares");
const QString FirmwaresMarker = QStringLiteral("Firmwares");
const QString PluginsMarker = QStringLiteral("Plugins");
// The full set, in this order: clearCatalogueNotices walks it, onLocalCataloguesLoadedReceived
// marks all of it as local, and a missing-copies message that names no known file waits for all of
// it.
const QStringList CatalogueMarkers { SoftwaresMarker, FirmwaresMarker, PluginsMarker };

// The marker key of the catalogue a local copy holds.
QString markerOfLocalCopy(const QString& fileName)
{
    // Exact, case-sensitive matches on the file name only; any other name, including one with a
    // folder in front, gives no marker.
    if (fileName == QLatin1String("firmwares_admin.json"))
        return FirmwaresMarker;
    if (fileName == QLatin1String("softwares.json"))
        return SoftwaresMarker;
    if (fileName == QLatin1String("plugins.json"))
        return PluginsMarker;
    // An empty marker: onLocalCatalogueInfosReceived skips it, so an unknown file name adds
    // nothing to a missing-copies entry.
    return QString();
}

// Why the local copies stand in, by cause.
const char* const ServerUnreachableNotice =
    QT_TRANSLATE_NOOP("VEKUpdaterWidget", "The update server could not be reached: the versions shown are those of "
                                          "the program's local copies of the catalogues.");
// Both notices are only marked for extraction in the "VEKUpdaterWidget" context here;
// fallbackNotice translates them each time it is called.
const char* const NotACatalogueNotice =
    QT_TRANSLATE_NOOP("VEKUpdaterWidget", "The update server's answer was not a catalogue: the versions shown are "
                                          "those of the program's local copies of the catalogues.");

// NotACatalogue picks its own notice; every other cause, ServerUnreachable included, falls through
// to the unreachable notice.
QString fallbackNotice(NetworkCommunicator::FallbackCause cause)
{
    return QCoreApplication::translate("VEKUpdaterWidget", cause == NetworkCommunicator::FallbackCause::NotACatalogue
                                                               ? NotACatalogueNotice
                                                               : ServerUnreachableNotice);
}

// An empty border image for the three listed branch states of a tree view; the constructor applies
// it to the device, plugin and software trees alike.
const char* const TreeStyleSheet = "QTreeView:branch:has-siblings:!adjoins-item{border-image: url() 0;}"
                                   "QTreeView:branch:has-siblings:adjoins-item{border-image: url() 0;}"
                                   "QTreeView:branch:!has-children:!has-siblings:adjoins-item{border-image: url() 0;}";

} // namespace

// A null factory: createFirmwareUpdater then builds the firmware updater with its default
// constructor instead of handing it a factory.
VEKUpdaterWidget::VEKUpdaterWidget(QWidget* parent)
    : VEKUpdaterWidget(QSharedPointer<CommunicatorFactory>(), parent)
{
}

VEKUpdaterWidget::VEKUpdaterWidget(QSharedPointer<CommunicatorFactory> transports, QWidget* parent)
    : QTabWidget(parent)
    , m_ui(new Ui::UpdaterWidget)
{
    m_ui->setupUi(this);
    // This must run before initializePanes, which reads the text browsers' HTML back as the
    // templates it fills and keeps.
    setInitialPaneDocuments(*m_ui);
    // The lock is parented to the widget, and its signal is re-emitted unchanged as the widget's
    // own sendDisableCloseBehavior.
    m_closeLock = new CloseLock(this);
    connect(m_closeLock, &CloseLock::sendDisableCloseBehavior, this, &VEKUpdaterWidget::sendDisableCloseBehavior);
    setCurrentIndex(0);

    QString acquisitionVersion;
    QString memoryManagerVersion;
    QString analysisVersion;
    // The three versions are filled in as out parameters and only then handed to the information
    // handler, which needs them when it is constructed.
    readInstalledSoftware(acquisitionVersion, memoryManagerVersion, analysisVersion);
    m_informationHandler =
        QSharedPointer<UpdaterInformationHandler>::create(acquisitionVersion, memoryManagerVersion, analysisVersion);

    connect(m_ui->pb_checkUpdateDevice, &QPushButton::clicked, this, &VEKUpdaterWidget::onCheckForDeviceUpdateClicked);

    // The dialog exists before the coalescer, which is given its raw pointer; the shared pointer
    // keeps the dialog alive until the destructor resets it.
    m_progressDialog = QSharedPointer<ProgressDialog>::create();
    m_firmwareProgress = new ProgressCoalescer(m_progressDialog.data(), this);

    // The firmware updater and the catalogue client are both created before
    // connectFirmwareUpdateFlow runs, and before any tree or pane is set up.
    createFirmwareUpdater(transports);
    createNetworkCommunicator();
    connectFirmwareUpdateFlow();

    // The panes first take their templates, then the three trees are built, and the installed
    // plugins are read last.
    initializePanes();
    initializeDeviceTree();
    initializePluginTree();
    initializeSoftwareTree();
    readInstalledPlugins();

    for (QTreeWidget* tree : { m_ui->treeWidget_device, m_ui->treeWidget_plugin, m_ui->treeWidget_software })
        tree->setStyleSheet(QString::fromLatin1(TreeStyleSheet));
    m_ui->pb_updateDevice->setEnabled(false);
    // Clears only the context-help hint and keeps all other window flags.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

VEKUpdaterWidget::~VEKUpdaterWidget()
{
    // The trees outlive this part of the object; nothing they do while
    // they go may reach its slots.
    for (QTreeWidget* tree : { m_ui->treeWidget_device, m_ui->treeWidget_plugin, m_ui->treeWidget_software })
        disconnect(tree, nullptr, this, nullptr);
    // m_ui is deleted below before m_firmwareUpdater is reset; cutting the updater's connections
    // first keeps any signal it sends while it goes from reaching a slot that uses the form.
    disconnect(m_firmwareUpdater.data(), nullptr, this, nullptr);
    // quit ends the thread's event loop and wait blocks until it has stopped; the finished signal
    // then schedules the communicator's deleteLater, connected in createNetworkCommunicator.
    if (m_networkThread) {
        if (m_networkThread->isRunning()) {
            m_networkThread->quit();
            m_networkThread->wait();
        }
        // The thread is deleted only after wait returned, since a QThread must not be destroyed
        // while it still runs.
        delete m_networkThread;
        m_networkThread = nullptr;
        // Cleared but not deleted: the communicator lives in the network thread and is freed
        // through its deleteLater.
        m_networkCommunicator = nullptr;
    }
    delete m_ui;
    m_ui = nullptr;
    // These release only this widget's references; an object goes only once no other shared
    // pointer holds it.
    m_progressDialog.reset();
    m_firmwareUpdater.reset();
    m_informationHandler.reset();
}

void VEKUpdaterWidget::createFirmwareUpdater(const QSharedPointer<CommunicatorFactory>& transports)
{
    // A null factory selects the default constructor; otherwise the factory is passed on to the
    // new updater.
    m_firmwareUpdater =
        transports ? QSharedPointer<FirmwareUpdater>::create(transports) : QSharedPointer<FirmwareUpdater>::create();
    FirmwareUpdater* updater = m_firmwareUpdater.data();
    connect(updater, &FirmwareUpdater::sendMessageToStatusBar, this, &VEKUpdaterWidget::sendMessageToStatusBar);
    connect(updater, &FirmwareUpdater::sendDeviceConnectedToView, this,
            &VEKUpdaterWidget::onDeviceConnectionStatusReceived);
    connect(updater, &FirmwareUpdater::sendInstalledVersionToView, this, &VEKUpdaterWidget::onDeviceVersionReceived);
    connect(updater, &FirmwareUpdater::sendBootloaderItemStatusToView, this,
            &VEKUpdaterWidget::onSetBootloaderItemStatusReceived);
    connect(updater, &FirmwareUpdater::sendMotherboardItemStatusToView, this,
            &VEKUpdaterWidget::onSetMotherboardItemStatusReceived);
    connect(updater, &FirmwareUpdater::sendChannelsItemStatusToView, this,
            &VEKUpdaterWidget::onSetChannelsItemStatusReceived);
    connect(updater, &FirmwareUpdater::sendUSB3CommunicationItemStatusToView, this,
            &VEKUpdaterWidget::onSetUSB3CommunicationItemStatusReceived);
    // The widget hands itself to the updater; wrongPortDetected and channelsNotProgrammed below
    // each show a single box from the table, with no argument.
    updater->setNotices(this);
}

void VEKUpdaterWidget::wrongPortDetected()
{
    showUpdateBox(UpdateFlowBox::WrongPortDetected);
}

void VEKUpdaterWidget::channelsNotProgrammed()
{
    showUpdateBox(UpdateFlowBox::ChannelsNotProgrammed);
}

void VEKUpdaterWidget::createNetworkCommunicator()
{
    // The communicator gets no parent, since Qt cannot move an object that has a parent to another
    // thread.
    m_networkThread = new QThread;
    m_networkCommunicator = new NetworkCommunicator;
    // Made before moveToThread; with the default connection type these become queued once the
    // objects live in different threads, so the widget's slots run in its own thread and the
    // communicator's in the network thread.
    connect(m_networkCommunicator, &NetworkCommunicator::sendNetworkReply, this,
            &VEKUpdaterWidget::onNetworkReplyReceived);
    connect(m_networkCommunicator, &NetworkCommunicator::sendNetworkReplyInfos, this,
            &VEKUpdaterWidget::onNetworkReplyInfosReceived);
    connect(m_networkCommunicator, &NetworkCommunicator::sendNetworkReplyMessage, this,
            &VEKUpdaterWidget::onNetworkReplyMessageReceived);
    connect(m_networkCommunicator, &NetworkCommunicator::sendNetworkReplyDownloadProgress, this,
            &VEKUpdaterWidget::onNetworkReplyDownloadProgressReceived);
    connect(m_networkCommunicator, &NetworkCommunicator::sendNetworkReplyDownloadDone, this,
            &VEKUpdaterWidget::onNetworkReplyDownloadDoneReceived);
    connect(m_networkCommunicator, &NetworkCommunicator::sendNetworkReplyDownloadFailed, this,
            &VEKUpdaterWidget::onNetworkReplyDownloadFailedReceived);
    connect(m_networkCommunicator, &NetworkCommunicator::sendLocalCataloguesLoaded, this,
            &VEKUpdaterWidget::onLocalCataloguesLoadedReceived);
    connect(m_networkCommunicator, &NetworkCommunicator::sendLocalCatalogueInfos, this,
            &VEKUpdaterWidget::onLocalCatalogueInfosReceived);
    connect(this, &VEKUpdaterWidget::sendRequestToNetwork, m_networkCommunicator,
            &NetworkCommunicator::onAskRequestToNetworkReceived);
    connect(this, &VEKUpdaterWidget::sendForceExitToNetwork, m_networkCommunicator,
            &NetworkCommunicator::onForceExitReceived);
    // The communicator is freed by the network thread's finished signal, which the destructor's
    // quit and wait bring about.
    connect(m_networkThread, &QThread::finished, m_networkCommunicator, &QObject::deleteLater);
    // Moved before start, so the communicator's queued slots run in the new thread from its first
    // event on.
    m_networkCommunicator->moveToThread(m_networkThread);
    m_networkThread->start();
}

void VEKUpdaterWidget::initializePanes()
{
    // The text that stands for a value not known yet, put into every version placeholder until a
    // catalogue or a device fills it.
    const QString missing = marker();
    const QString noDescription = ProgressMessages::translated(ProgressMessages::NoDescription);
    const QString webLink = ProgressMessages::translated(ProgressMessages::WebLink);

    // Each browser's HTML from the form is kept as a template with %1, %2… placeholders, so later
    // refills start from it and not from already filled text.
    m_deviceBootloaderTemplate = m_ui->textBrowser_deviceBoot->toHtml();
    m_deviceMotherboardTemplate = m_ui->textBrowser_deviceMB->toHtml();
    m_deviceChannelTemplate = m_ui->textBrowser_deviceChannel->toHtml();
    m_deviceDescriptionTemplate = m_ui->textBrowser_deviceDesc->toHtml();
    m_ui->textBrowser_deviceBoot->setHtml(m_deviceBootloaderTemplate.arg(missing));
    // One arg call with several strings fills %1 and %2 in a single pass; the software version
    // template below takes three.
    m_ui->textBrowser_deviceMB->setHtml(m_deviceMotherboardTemplate.arg(missing, missing));
    m_ui->textBrowser_deviceChannel->setHtml(m_deviceChannelTemplate.arg(missing, missing));
    m_ui->textBrowser_deviceDesc->setHtml(m_deviceDescriptionTemplate.arg(noDescription, webLink));
    // Lets the description's link open outside, as QTextBrowser then hands clicked links to the
    // desktop services.
    m_ui->textBrowser_deviceDesc->setOpenExternalLinks(true);

    m_pluginVersionTemplate = m_ui->textBrowser_pluginVersion->toHtml();
    m_pluginDescriptionTemplate = m_ui->textBrowser_pluginDesc->toHtml();
    m_ui->textBrowser_pluginVersion->setHtml(m_pluginVersionTemplate.arg(missing, missing));
    m_ui->textBrowser_pluginDesc->setHtml(m_pluginDescriptionTemplate.arg(noDescription, webLink));
    m_ui->textBrowser_pluginDesc->setOpenExternalLinks(true);

    m_softwareVersionTemplate = m_ui->textBrowser_softwareVersion->toHtml();
    m_softwareDescriptionTemplate = m_ui->textBrowser_softwareDesc->toHtml();
    m_ui->textBrowser_softwareVersion->setHtml(m_softwareVersionTemplate.arg(missing, missing, missing));
    m_ui->textBrowser_softwareDesc->setHtml(m_softwareDescriptionTemplate.arg(noDescription, webLink));
    m_ui->textBrowser_softwareDesc->setOpenExternalLinks(true);
}

QList<int> VEKUpdaterWidget::parseVersion(const QString& version)
{
    // These three only pass through to nsUpdater's version helpers, so both compare and word
    // versions the same way.
    return nsUpdater::parseVersion(version);
}

bool VEKUpdaterWidget::isNewerVersion(const QString& installedVersion, const QString& availableVersion)
{
    return nsUpdater::isNewerVersion(installedVersion, availableVersion);
}

QString VEKUpdaterWidget::updateStatusText(const QString& installedVersion, const QString& availableVersion)
{
    return nsUpdater::updateStatusText(installedVersion, availableVersion);
}

QStringList VEKUpdaterWidget::possibleCatalogueNotices()
{
    // Every text a notice line can be built from: both fallback notices and the message naming all
    // local copies as missing.
    return { fallbackNotice(NetworkCommunicator::FallbackCause::ServerUnreachable),
             fallbackNotice(NetworkCommunicator::FallbackCause::NotACatalogue),
             NetworkCommunicator::missingLocalCataloguesText(NetworkCommunicator::localCatalogueNames()) };
}

void VEKUpdaterWidget::onNetworkReplyReceived(QJsonDocument document)
{
    const QJsonObject root = document.object();
    // Independent checks, not else-if: one document carrying two catalogues updates both.
    if (root.contains(SoftwaresMarker))
        onSoftwaresCatalogueReceived(root);
    if (root.contains(FirmwaresMarker))
        onFirmwaresCatalogueReceived(root);
    if (root.contains(PluginsMarker))
        onPluginsCatalogueReceived(root);
    // The install status and the notices follow after every reply, whichever catalogues it held.
    refreshPluginInstallStatus();
    clearCatalogueNotices(root);
}

// The local copies all come before their notice; what comes after it is
// the server's. A copy said to be missing never comes; its catalogue comes
// only from the server.
void VEKUpdaterWidget::clearCatalogueNotices(const QJsonObject& root)
{
    // A catalogue present in this reply now comes from the server, so it no longer counts as a
    // local copy standing in, and every missing-copies entry drops it.
    for (const QString& marker : CatalogueMarkers) {
        if (!root.contains(marker))
            continue;
        m_localCatalogueMarkers.removeAll(marker);
        for (MissingCatalogues& missing : m_missingCatalogues)
            missing.markers.removeAll(marker);
    }
    // An entry goes once all its catalogues came from the server: one for Firmwares and Plugins
    // loses Firmwares with a firmware reply and is removed after a plugin reply.
    m_missingCatalogues.erase(
        std::remove_if(m_missingCatalogues.begin(), m_missingCatalogues.end(),
                       [](const MissingCatalogues& missing) { return missing.markers.isEmpty(); }),
        m_missingCatalogues.end());
    updateCatalogueNotice();
}

// One notice, one line each: the local copies standing in, then what is
// missing.
void VEKUpdaterWidget::updateCatalogueNotice()
{
    QStringList lines;
    // The fallback notice leads only while at least one catalogue is still a local copy.
    if (!m_localCatalogueMarkers.isEmpty())
        lines << m_localCataloguesNotice;
    for (const MissingCatalogues& missing : std::as_const(m_missingCatalogues))
        lines << missing.message;
    const QString notice = lines.join(QLatin1Char('\n'));
    // Sent only when the text changes; once every line is gone, an empty notice is sent, unless
    // the notice was already empty.
    if (notice == m_catalogueNotice)
        return;
    m_catalogueNotice = notice;
    emit sendLocalCataloguesNotice(notice);
}

void VEKUpdaterWidget::onFirmwaresCatalogueReceived(const QJsonObject& root)
{
    // The URLS array under the Motherboard type's number as a key: the first entry is the light
    // source's motherboard, the second the console's; with a single entry the console's address is
    // empty.
    const QJsonArray urls =
        root.value(QString::number(nsUpdater::Motherboard)).toObject().value(QLatin1String("URLS")).toArray();
    m_lightSourceMotherboardUrl = urls.size() > 0 ? urls.at(0).toString() : QString();
    m_consoleMotherboardUrl = urls.size() > 1 ? urls.at(1).toString() : QString();
    // The firmware information is updated once for each device type row of DeviceTypeRules.
    for (const DeviceTypeRules::Row& rule : DeviceTypeRules::rows())
        m_informationHandler->updateFirmwareInformation(root, rule.type);
    // Re-running the selection handler for the first selected row, with no previous item,
    // refreshes the panes with the new versions.
    const QList<QTreeWidgetItem*> selected = m_ui->treeWidget_device->selectedItems();
    if (!selected.isEmpty())
        onDeviceTreeWidgetItemSelected(selected.first(), nullptr);
}

void VEKUpdaterWidget::onSoftwaresCatalogueReceived(const QJsonObject& root)
{
    // Each known software name is resolved to its identifier within this catalogue before its
    // information is updated.
    for (auto it = SoftwareNames.cbegin(); it != SoftwareNames.cend(); ++it)
        m_informationHandler->updateSoftwareInformation(
            root, UpdaterInformationHandler::softwareIdentifierForEntry(root, it.key()));
    const QList<QTreeWidgetItem*> selected = m_ui->treeWidget_software->selectedItems();
    if (!selected.isEmpty())
        onSoftwareTreeWidgetItemSelected(selected.first(), nullptr);
}

void VEKUpdaterWidget::onPluginsCatalogueReceived(const QJsonObject& root)
{
    // As with software: each known plugin name is resolved within this catalogue, and the first
    // selected row is redrawn afterwards.
    for (auto it = PluginNames.cbegin(); it != PluginNames.cend(); ++it)
        m_informationHandler->updatePluginInformation(
            root, UpdaterInformationHandler::pluginIdentifierForEntry(root, it.key()));
    const QList<QTreeWidgetItem*> selected = m_ui->treeWidget_plugin->selectedItems();
    if (!selected.isEmpty())
        onPluginTreeWidgetItemSelected(selected.first(), nullptr);
}

void VEKUpdaterWidget::onNetworkReplyInfosReceived(QString errorString)
{
    // The error text is wrapped in a translated prefix; the message handler below passes its text
    // as it comes.
    emit sendMessageToStatusBar(tr("Network Error : %1").arg(errorString), NetworkErrorMessageMs);
}

void VEKUpdaterWidget::onNetworkReplyMessageReceived(QString message)
{
    emit sendMessageToStatusBar(message, NetworkErrorMessageMs);
}

// The local copies of all three catalogues were asked for, and they replace
// whatever the tabs showed.
void VEKUpdaterWidget::onLocalCataloguesLoadedReceived(NetworkCommunicator::FallbackCause cause)
{
    // All three catalogues count as local copies until a server reply clears each one, and the
    // notice's wording follows the cause.
    m_localCatalogueMarkers = CatalogueMarkers;
    m_localCataloguesNotice = fallbackNotice(cause);
    updateCatalogueNotice();
}

void VEKUpdaterWidget::onLocalCatalogueInfosReceived(QString message, QStringList fileNames)
{
    QStringList markers;
    for (const QString& fileName : std::as_const(fileNames)) {
        // File names map to markers, without duplicates and skipping unknown names: "plugins.json"
        // twice and "foo.json" give just Plugins.
        const QString marker = markerOfLocalCopy(fileName);
        if (!marker.isEmpty() && !markers.contains(marker))
            markers << marker;
    }
    // Of no known copy: it stays until every catalogue came from the server.
    m_missingCatalogues.append({ message, markers.isEmpty() ? CatalogueMarkers : markers });
    updateCatalogueNotice();
}

void VEKUpdaterWidget::onNetworkReplyDownloadProgressReceived(QString fileName, qlonglong bytesReceived,
                                                              qlonglong bytesTotal)
{
    // The byte counts are scaled into a value and maximum for the progress bar before either
    // dialog path uses them.
    const nsUpdater::ProgressRange range = nsUpdater::scaledDownloadProgress(bytesReceived, bytesTotal);
    if (isFirmwareDownload(fileName))
        onProgressReceived(range.value, range.maximum);
    // A tab's download shows in the dialog only while no firmware flow has it.
    else if (!m_session.running && m_tabDownloads.contains(fileName))
        showTabDownloadProgress(fileName, range.value, range.maximum);
}

// Offscreen or behind another window a shown dialog need not be the active
// window: being visible is what counts.
void VEKUpdaterWidget::onProgressReceived(int value, int maximum)
{
    // The coalescer is discarded before each direct change of the dialog here, in
    // showDownloadTexts and in closeProgressDialog.
    m_firmwareProgress->discard();
    if (!m_progressDialog->isVisible())
        m_progressDialog->show();
    m_progressDialog->setProgressMaximum(maximum);
    m_progressDialog->setProgressValue(value);
}

bool VEKUpdaterWidget::isFirmwareDownload(const QString& fileName) const
{
    // Only while the flow awaits a download, and only for its recorded file name; any other name
    // is a tab's download or one nobody awaits.
    return m_session.downloading && fileName == m_session.downloadFileName;
}

void VEKUpdaterWidget::onNetworkReplyDownloadDoneReceived(QString fileName)
{
    if (isFirmwareDownload(fileName)) {
        // The flag is cleared before programming starts, so endFlowIfIdle sees no download still
        // pending.
        m_session.downloading = false;
        if (m_progressDialog->isVisible())
            closeProgressDialog();
        handleDownloadedFile();
        endFlowIfIdle();
        return;
    }
    // The program is read before take, since take removes the file's entry.
    const int program = m_tabDownloads.program(fileName);
    const std::optional<TabDownloads::Kind> kind = m_tabDownloads.take(fileName);
    if (!kind) {
        // No one awaits this file any more; dropUnawaitedDownload removes it only if it is a
        // firmware file or an installer.
        dropUnawaitedDownload(fileName);
        return;
    }
    tabDownloadEnded();
    // A finished plugin download needs nothing beyond tabDownloadEnded; only an installer is run.
    if (*kind == TabDownloads::Kind::Installer)
        runInstaller(fileName, program);
}

void VEKUpdaterWidget::onNetworkReplyDownloadFailedReceived(QString fileName, QString errorString)
{
    if (isFirmwareDownload(fileName)) {
        m_session.downloading = false;
        closeProgressDialog();
        showUpdateBox(UpdateFlowBox::DownloadFailed, errorString);
        endFlowIfIdle();
        return;
    }
    // A failure for a file that no tab awaits is dropped without any box.
    if (!m_tabDownloads.take(fileName))
        return;
    tabDownloadEnded();
    // A firmware update may be programming meanwhile: the box speaks of this file only.
    showUpdateBox(UpdateFlowBox::TabDownloadFailed, fileName, errorString);
}

void VEKUpdaterWidget::showDownloadTexts(const QUrl& url)
{
    m_firmwareProgress->discard();
    m_progressDialog->clearDetailsInformation();
    // The URL's file name is fully decoded and HTML-escaped because the dialog's texts are rich
    // text: ".../fw%20v2.bin" is shown as "fw v2.bin".
    m_progressDialog->setUpdatingText(
        tr("<b>Downloading</b> [%1]").arg(url.fileName(QUrl::FullyDecoded).toHtmlEscaped()));
    m_progressDialog->appendDetailsInformation(
        tr("<b>Currently downloading from :</b><br>[%1]<br>").arg(url.toString().toHtmlEscaped()));
    m_progressDialog->appendDetailsInformation(tr("<b>Please be patient...</b>"));
}

void VEKUpdaterWidget::closeProgressDialog()
{
    m_firmwareProgress->discard();
    m_progressDialog->clearDetailsInformation();
    m_progressDialog->close();
}

// Only a firmware file is downloaded for the firmware flow.
void VEKUpdaterWidget::handleDownloadedFile()
{
    // The file is programmed from the downloads folder under the name the session recorded when
    // its download began.
    startProgramming(NetworkCommunicator::downloadsFolder() + m_session.downloadFileName, true);
}

// A firmware file or an installer in the downloads folder is the program's
// own, and of no use once its flow has stopped; a plugin file is whole and
// in place.
void VEKUpdaterWidget::dropUnawaitedDownload(const QString& fileName)
{
    // A path is deleted only for a name that is both a firmware or installer name and an
    // acceptable file name; any other name is left alone.
    if (NetworkCommunicator::isFirmwareOrInstallerName(fileName) && NetworkCommunicator::isAcceptableFileName(fileName))
        QFile::remove(NetworkCommunicator::downloadsFolder() + fileName);
}
