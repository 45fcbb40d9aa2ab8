// The Plugins and Softwares tabs: the installed
// plugins and programs, their trees and panes, and their downloads.

#include "app/updater/VEKUpdaterWidget.h"
#include "ui_UpdaterWidgetUi.h"

#include "app/catalogue/CatalogueAddresses.h"
#include "app/catalogue/NetworkCommunicator.h"
#include "app/catalogue/UpdaterInformationHandler.h"
#include "app/dialogs/ProgressDialog.h"
#include "app/dialogs/SoftwareChoiceDialog.h"
#include "app/installed/InstalledPluginScanner.h"
#include "app/installed/InstalledSoftwareReader.h"
#include "app/installed/InstallerRunner.h"
#include "app/updater/CloseLock.h"
#include "app/updater/DisplayTables.h"
#include "app/updater/UpdaterWidgetHelpers.h"
#include "firmware/core/ProgressMessages.h"
#include "icons/IconFont.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>

#include <algorithm>

using namespace nsUpdaterWidget;

void VEKUpdaterWidget::readInstalledSoftware(QString& acquisitionVersion, QString& memoryManagerVersion,
                                             QString& analysisVersion)
{
    // Each call returns a version and sets the matching installed flag through its pointer.
    // initializeSoftwareTree reads those flags, so this must run before it.
    const InstalledSoftwareReader reader;
    analysisVersion = reader.readInstalledAnalysisSoftwareVersion(&m_analysisSoftwareInstalled);
    memoryManagerVersion = reader.readInstalledMemoryManagerVersion(&m_memoryManagerInstalled);
    acquisitionVersion = reader.readInstalledAcquisitionSoftwareVersion(&m_acquisitionSoftwareInstalled);
}

void VEKUpdaterWidget::readInstalledPlugins()
{
    // Plugin versions found in the plugin folder are stored in the information handler by plugin
    // identifier.
    const QMap<nsUpdater::PluginIdentifier, QString> versions =
        InstalledPluginScanner::installedPluginVersions(QDir(InstalledPluginScanner::pluginFolder()));
    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        m_informationHandler->setPluginInstalledVersion(it.value(), it.key());
    QTreeWidget* tree = m_ui->treeWidget_plugin;
    // The pane is redrawn for the first row, whatever row is current, and then the install column
    // is refreshed, so the versions just read show at once.
    if (tree->topLevelItemCount() > 0)
        onPluginTreeWidgetItemSelected(tree->topLevelItem(0), nullptr);
    refreshPluginInstallStatus();
}

void VEKUpdaterWidget::initializeNameTree(QTreeWidget* tree, const QList<int>& identifiers, const QStringList& names)
{
    tree->clear();
    tree->setColumnCount(2);
    tree->setHeaderLabels(TreeHeaderLabels);
    // Rows are made only for pairs up to the shorter list. Each row keeps its identifier in column
    // 0's UserRole, where the selection handlers read it.
    for (int i = 0; i < names.size() && i < identifiers.size(); ++i) {
        auto* item = new QTreeWidgetItem(tree);
        item->setText(0, names.at(i));
        item->setData(0, Qt::UserRole, identifiers.at(i));
    }
    // Rows are sorted by name once, then sorting is turned off so later text changes do not
    // reorder them.
    tree->sortItems(0, Qt::AscendingOrder);
    tree->setSortingEnabled(false);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->resizeColumnToContents(0);
    // This width, half that of the device tree, overrides the width just sized to the contents.
    tree->setColumnWidth(0, m_ui->treeWidget_device->width() / 2);
}

void VEKUpdaterWidget::initializePluginTree()
{
    connect(m_ui->pb_updatePlugin, &QPushButton::clicked, this, &VEKUpdaterWidget::onUpdatePluginClicked);
    connect(m_ui->pb_checkUpdatePlugin, &QPushButton::clicked, this, &VEKUpdaterWidget::onCheckForPluginUpdateClicked);

    QList<int> identifiers;
    // Keys are collected in map order, and values() follows the same key order, so identifier i
    // pairs with name i.
    for (auto it = PluginNames.cbegin(); it != PluginNames.cend(); ++it)
        identifiers.append(it.key());
    QTreeWidget* tree = m_ui->treeWidget_plugin;
    initializeNameTree(tree, identifiers, PluginNames.values());
    // Every plugin starts as not installed until refreshPluginInstallStatus reads the handler's
    // versions.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        setItemInstalled(tree->topLevelItem(i), false);
    connect(tree, &QTreeWidget::currentItemChanged, this, &VEKUpdaterWidget::onPluginTreeWidgetItemSelected);
    if (tree->topLevelItemCount() > 0) {
        tree->setCurrentItem(tree->topLevelItem(0));
        onPluginTreeWidgetItemSelected(tree->topLevelItem(0), nullptr);
    }
}

void VEKUpdaterWidget::initializeSoftwareTree()
{
    connect(m_ui->pb_updateSoftware, &QPushButton::clicked, this, &VEKUpdaterWidget::onUpdateSoftwareClicked);
    connect(m_ui->pb_checkUpdateSoftware, &QPushButton::clicked, this,
            &VEKUpdaterWidget::onCheckForSoftwareUpdateClicked);

    QList<int> identifiers;
    for (auto it = SoftwareNames.cbegin(); it != SoftwareNames.cend(); ++it)
        identifiers.append(it.key());
    QTreeWidget* tree = m_ui->treeWidget_software;
    initializeNameTree(tree, identifiers, SoftwareNames.values());
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        switch (item->data(0, Qt::UserRole).toInt()) {
        case nsUpdater::MovraTessaly: setItemInstalled(item, m_acquisitionSoftwareInstalled); break;
        case nsUpdater::MovraMemoryManager: setItemInstalled(item, m_memoryManagerInstalled); break;
        case nsUpdater::Velim: setItemInstalled(item, m_analysisSoftwareInstalled); break;
        default:
            // This program runs, so it is installed.
            setItemInstalled(item, true);
            break;
        }
    }
    connect(tree, &QTreeWidget::currentItemChanged, this, &VEKUpdaterWidget::onSoftwareTreeWidgetItemSelected);
    if (tree->topLevelItemCount() > 0) {
        tree->setCurrentItem(tree->topLevelItem(0));
        onSoftwareTreeWidgetItemSelected(tree->topLevelItem(0), nullptr);
    }
}

void VEKUpdaterWidget::setItemInstalled(QTreeWidgetItem* item, bool installed)
{
    // A null item is ignored. The icon is set only when an icon font is available, while the text
    // and the numeric state (1 or 0 in column 1's UserRole) are always set.
    if (!item)
        return;
    if (const QSharedPointer<IconFont> iconFont = iconFontInstance())
        item->setIcon(1, iconFont->makeIcon(installed ? IconFont::Solid : IconFont::Regular, StatusGlyph));
    item->setText(
        1, ProgressMessages::translated(installed ? ProgressMessages::Installed : ProgressMessages::NotInstalled));
    item->setData(1, Qt::UserRole, installed ? 1 : 0);
}

void VEKUpdaterWidget::refreshPluginInstallStatus()
{
    QTreeWidget* tree = m_ui->treeWidget_plugin;
    for (auto it = PluginNames.cbegin(); it != PluginNames.cend(); ++it) {
        // Rows are found by exact, case-sensitive name text; a plugin with no matching row is
        // skipped.
        const QList<QTreeWidgetItem*> items = tree->findItems(it.value(), Qt::MatchExactly | Qt::MatchCaseSensitive, 0);
        if (items.isEmpty())
            continue;
        const PluginInformation information = m_informationHandler->getPluginInformation(it.key());
        // A plugin counts as installed whenever its installed version differs from
        // MissingVersionMarker.
        setItemInstalled(items.first(), information.installedVersion != nsUpdater::MissingVersionMarker);
    }
}

void VEKUpdaterWidget::onPluginTreeWidgetItemSelected(QTreeWidgetItem* itemSelected,
                                                      QTreeWidgetItem* previousItemSelected)
{
    Q_UNUSED(previousItemSelected)
    if (!itemSelected)
        return;
    const auto identifier = static_cast<nsUpdater::PluginIdentifier>(itemSelected->data(0, Qt::UserRole).toInt());
    const PluginInformation information = m_informationHandler->getPluginInformation(identifier);
    m_ui->textBrowser_pluginVersion->setHtml(
        m_pluginVersionTemplate.arg(shown(information.installedVersion), shown(information.availableVersion)));
    m_ui->textBrowser_pluginDesc->setHtml(
        m_pluginDescriptionTemplate.arg(ProgressMessages::translated(ProgressMessages::NoDescription).toHtmlEscaped(),
                                        pageLink(AcquisitionSoftwareWebPage)));
    // The update button is enabled only when the available version is newer than the installed
    // one.
    m_ui->pb_updatePlugin->setEnabled(isNewerVersion(information.installedVersion, information.availableVersion));
    m_ui->lb_infoUpdatePlugin->setText(updateStatusText(information.installedVersion, information.availableVersion));
}

void VEKUpdaterWidget::onCheckForPluginUpdateClicked(bool isChecked)
{
    Q_UNUSED(isChecked)
    emit sendRequestToNetwork(nsUpdater::pluginCatalogueUrl(), true);
}

void VEKUpdaterWidget::onUpdatePluginClicked(bool isChecked)
{
    Q_UNUSED(isChecked)
    const QList<QTreeWidgetItem*> selected = m_ui->treeWidget_plugin->selectedItems();
    if (selected.isEmpty())
        return;
    const QString name = selected.first()->text(0);
    // The selected row is matched by the handler's plugin name, not by the row's identifier; every
    // plugin whose name matches has all its addresses requested.
    for (auto it = PluginNames.cbegin(); it != PluginNames.cend(); ++it) {
        const PluginInformation information = m_informationHandler->getPluginInformation(it.key());
        if (information.name != name)
            continue;
        for (const QString& address : information.urls)
            requestTabDownload(QUrl(address), TabDownloads::Kind::Plugin);
    }
}

void VEKUpdaterWidget::onSoftwareTreeWidgetItemSelected(QTreeWidgetItem* itemSelected,
                                                        QTreeWidgetItem* previousItemSelected)
{
    Q_UNUSED(previousItemSelected)
    if (!itemSelected)
        return;
    const auto identifier = static_cast<nsUpdater::SoftwareIdentifier>(itemSelected->data(0, Qt::UserRole).toInt());
    const SoftwareInformation information = m_informationHandler->getSoftwareInformation(identifier);
    m_ui->textBrowser_softwareVersion->setHtml(m_softwareVersionTemplate.arg(
        shown(information.installedVersion), shown(information.stableVersion), shown(information.betaVersion)));
    // One pass: the markers inside the description stay as they are.
    m_ui->textBrowser_softwareDesc->setHtml(m_softwareDescriptionTemplate.arg(
        information.description.toHtmlEscaped(), pageLink(SoftwareWebPages.value(identifier))));

    const QString& installed = information.installedVersion;
    // Only the analysis program offers a beta; it counts once the stable one is not newer.
    const bool stableNewer = isNewerVersion(installed, information.stableVersion);
    // For example, installed 2.0 with stable 2.0 and beta 2.1 leaves the stable version not newer,
    // so the beta is shown and can be downloaded. Installed 1.9 with stable 2.0 takes the stable
    // branch.
    if (identifier == nsUpdater::Velim && !stableNewer) {
        m_ui->lb_infoUpdateSoftware->setText(updateStatusText(installed, information.betaVersion));
        m_ui->pb_updateSoftware->setEnabled(isNewerVersion(installed, information.betaVersion));
    } else {
        m_ui->lb_infoUpdateSoftware->setText(updateStatusText(installed, information.stableVersion));
        m_ui->pb_updateSoftware->setEnabled(stableNewer);
    }
}

void VEKUpdaterWidget::onCheckForSoftwareUpdateClicked(bool isChecked)
{
    Q_UNUSED(isChecked)
    emit sendRequestToNetwork(nsUpdater::softwareCatalogueUrl(), true);
}

void VEKUpdaterWidget::onUpdateSoftwareClicked(bool isChecked)
{
    Q_UNUSED(isChecked)
    const QList<QTreeWidgetItem*> selected = m_ui->treeWidget_software->selectedItems();
    if (selected.isEmpty())
        return;
    const QString name = selected.first()->text(0);
    for (auto it = SoftwareNames.cbegin(); it != SoftwareNames.cend(); ++it) {
        const SoftwareInformation information = m_informationHandler->getSoftwareInformation(it.key());
        if (information.name != name)
            continue;
        // Its download or its installer runs: a second press starts nothing.
        if (programUpdateUnderWay(it.key()))
            continue;
        // One address is downloaded directly. With two, the first is the stable build and the last
        // the beta. Any other count starts nothing.
        if (information.urls.size() == 1) {
            startSoftwareDownload(information.urls.first(), it.key());
        } else if (information.urls.size() == 2) {
            using nsFirmware::SoftwareButtonIdentifier;
            SoftwareChoiceDialog dialog(this);
            // A choice is disabled when it is not newer than the installed version.
            if (!isNewerVersion(information.installedVersion, information.stableVersion))
                dialog.setButtonDisabled(SoftwareButtonIdentifier::StableButton);
            if (!isNewerVersion(information.installedVersion, information.betaVersion))
                dialog.setButtonDisabled(SoftwareButtonIdentifier::BetaButton);
            dialog.exec();
            const int answer = dialog.buttonIdentifier();
            // Any answer other than Stable or Beta starts no download.
            if (answer == int(SoftwareButtonIdentifier::StableButton))
                startSoftwareDownload(information.urls.first(), it.key());
            else if (answer == int(SoftwareButtonIdentifier::BetaButton))
                startSoftwareDownload(information.urls.last(), it.key());
        }
    }
}

void VEKUpdaterWidget::startSoftwareDownload(const QString& url, int program)
{
    requestTabDownload(QUrl(url), TabDownloads::Kind::Installer, program);
}

bool VEKUpdaterWidget::programUpdateUnderWay(int program) const
{
    // m_runningInstallers maps installer path to program, and its iterators yield the program, so
    // the search runs over programs.
    return m_tabDownloads.containsProgram(program)
           || std::find(m_runningInstallers.cbegin(), m_runningInstallers.cend(), program)
                  != m_runningInstallers.cend();
}

// A tab's download is its own: it takes neither the firmware flow's state
// nor, while a flow runs, the flow's dialog.
void VEKUpdaterWidget::requestTabDownload(const QUrl& url, TabDownloads::Kind kind, int program)
{
    const QString fileName = NetworkCommunicator::downloadFileName(url);
    // Downloads are keyed by file name, so a second request for the same name is dropped, even
    // when the address differs.
    if (m_tabDownloads.contains(fileName))
        return;
    m_tabDownloads.add(url, fileName, kind, program);
    // The close lock stays held while any tab download is listed; tabDownloadEnded releases it.
    m_closeLock->setHeld(CloseLock::TabDownloads, true);
    // While a flow runs, the dialog keeps the flow's texts and m_dialogTabDownload is left
    // unchanged.
    if (!m_session.running) {
        showDownloadTexts(url);
        m_dialogTabDownload = fileName;
    }
    emit sendRequestToNetwork(url, false);
}

// Texts that are not this download's (the firmware flow's, or those of a
// download that has ended) are replaced by its own before it shows.
void VEKUpdaterWidget::showTabDownloadProgress(const QString& fileName, int value, int maximum)
{
    if (m_dialogTabDownload.isEmpty() || !m_tabDownloads.contains(m_dialogTabDownload)) {
        showDownloadTexts(m_tabDownloads.url(fileName));
        m_dialogTabDownload = fileName;
    }
    // Progress goes through the same handler that the firmware flow uses.
    onProgressReceived(value, maximum);
}

// The dialog showed the tabs' downloads only while no firmware flow ran; it
// goes once the last of them has ended.
void VEKUpdaterWidget::tabDownloadEnded()
{
    // The lock and the dialog stay while any tab download remains.
    if (!m_tabDownloads.isEmpty())
        return;
    m_closeLock->setHeld(CloseLock::TabDownloads, false);
    if (!m_session.running && m_progressDialog->isVisible())
        closeProgressDialog();
}

// The installer runs on its own while the updater goes on, and after it;
// its file goes when it ends.
void VEKUpdaterWidget::runInstaller(const QString& fileName, int program)
{
    // Names that NetworkCommunicator does not accept are ignored. m_installerPath keeps only the
    // latest installer, while each path is also kept with its program in m_runningInstallers.
    if (!NetworkCommunicator::isFirmwareOrInstallerName(fileName))
        return;
    m_installerPath = NetworkCommunicator::downloadsFolder() + fileName;
    // The runner is made once, on first use, with this widget as parent, so its signals are
    // connected only once.
    if (!m_installerRunner) {
        m_installerRunner = new InstallerRunner(this);
        connect(m_installerRunner, &InstallerRunner::sendInstallerFinished, this,
                &VEKUpdaterWidget::onInstallerFinishedReceived);
        connect(m_installerRunner, &InstallerRunner::sendInstallerStartFailed, this,
                &VEKUpdaterWidget::onInstallerStartFailedReceived);
    }
    m_runningInstallers.insert(m_installerPath, program);
    m_installerRunner->startInstaller(m_installerPath);
}

void VEKUpdaterWidget::onInstallerFinishedReceived(const QString& installerPath)
{
    // Removing the path first lets programUpdateUnderWay accept a new update for that program.
    m_runningInstallers.remove(installerPath);
    onSoftwareUpdateFinishedReceived();
}

void VEKUpdaterWidget::onSoftwareUpdateFinishedReceived()
{
    // A later installer that still runs keeps its file.
    if (!m_installerPath.isEmpty() && QFile::exists(m_installerPath)
        && !(m_installerRunner && m_installerRunner->isRunning(m_installerPath)))
        QFile::remove(m_installerPath);
}

void VEKUpdaterWidget::onInstallerStartFailedReceived(const QString& installerPath, const QString& message)
{
    // The path is removed so the program can be updated again, and the runner's message is passed
    // to the status bar.
    m_runningInstallers.remove(installerPath);
    emit sendMessageToStatusBar(message, 0);
}
