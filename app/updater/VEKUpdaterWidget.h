#pragma once

#include "app/catalogue/NetworkCommunicator.h"
#include "app/catalogue/UpdaterInformations.h"
#include "app/updater/DeviceTypeRules.h"
#include "app/updater/FirmwareUpdateSession.h"
#include "app/updater/TabDownloads.h"
#include "app/updater/UpdateFlowBoxes.h"
#include "firmware/core/DeviceIdentifier.h"
#include "firmware/core/FirmwareTypes.h"
#include "firmware/core/UpdateNotices.h"
#include "firmware/updater/DeviceCommunicationInfo.h"
#include "icons/QWidgetWithAccessToIconFont.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QUrl>

#include <functional>
#include <memory>

#include <QMessageBox>

class CloseLock;
class CommunicatorFactory;
class QFileDialog;
class FirmwareUpdater;
class InstallerRunner;
class ProgressDialog;
class ProgressCoalescer;
class QTimer;
class MovraDeviceInfo;
class QKeyEvent;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;
class UpdateButtonsHold;
class UpdaterInformationHandler;

namespace Ui {
class UpdaterWidget;
}

// The main window's central widget: the Devices, Plugins and Softwares tabs,
// wired to the catalogue model and to the catalogue client, which runs in a
// thread of its own. It shows the firmware engine's notices as boxes of the
// update flow.
class VEKUpdaterWidget : public QTabWidget, public QWidgetWithAccessToIconFont, private UpdateNotices
{
    Q_OBJECT

public:
    explicit VEKUpdaterWidget(QWidget* parent = nullptr);
    // Tests give the firmware updater's hardware server their own transports.
    explicit VEKUpdaterWidget(QSharedPointer<CommunicatorFactory> transports, QWidget* parent = nullptr);
    ~VEKUpdaterWidget() override;

    // The number of connected devices that are not cameras.
    int connectedDeviceCount() const { return m_connectedDeviceCount; }
    // The catalogue model the tabs read.
    QSharedPointer<UpdaterInformationHandler> informationHandler() const { return m_informationHandler; }

    static QList<int> parseVersion(const QString& version);
    static bool isNewerVersion(const QString& installedVersion, const QString& availableVersion);
    static QString updateStatusText(const QString& installedVersion, const QString& availableVersion);
    // Every notice about the catalogues this run may show, as the window
    // reserves room for them: the local copies standing in, for each cause,
    // and all of them missing from the local catalogue folder.
    static QStringList possibleCatalogueNotices();

signals:
    void sendRequestToNetwork(QUrl url, bool isJson);
    void sendForceExitToNetwork();
    void sendMessageToStatusBar(QString message, int timeout);
    // The notice to keep in view beside the status messages while a tab
    // shows the local catalogues' versions, or a local copy is missing and
    // the server has not given its catalogue since; empty once neither holds.
    void sendLocalCataloguesNotice(QString notice);
    void sendDisableCloseBehavior(bool disable);

public slots:
    void onDeviceTreeWidgetItemSelected(QTreeWidgetItem* itemSelected, QTreeWidgetItem* previousItemSelected);
    void onCheckForDeviceUpdateClicked(bool isChecked = false);
    void onDeviceVersionReceived(QSharedPointer<nsUpdater::DeviceCommunicationInfo> infos);
    void onDeviceConnectionStatusReceived(nsUpdater::DeviceIdentifier deviceID, QString name, QString uid,
                                          bool isConnected);
    void onSetBootloaderItemStatusReceived(bool status);
    void onSetMotherboardItemStatusReceived(bool status);
    void onSetChannelsItemStatusReceived(bool status);
    void onSetMemoryManagerItemStatusReceived(bool status);
    void onSetUSB3CommunicationItemStatusReceived(bool status);

    void onNetworkReplyReceived(QJsonDocument document);
    // A network error: shown as such.
    void onNetworkReplyInfosReceived(QString errorString);
    // A transfer that ended for another reason: its text says it whole.
    void onNetworkReplyMessageReceived(QString message);
    // The names are those the catalogue client reports each download under:
    // they tell the firmware update's download from the tabs' own.
    void onNetworkReplyDownloadProgressReceived(QString fileName, qlonglong bytesReceived, qlonglong bytesTotal);
    void onNetworkReplyDownloadDoneReceived(QString fileName);
    // The error is shown; the firmware update's download also ends its flow.
    void onNetworkReplyDownloadFailedReceived(QString fileName, QString errorString);
    // Says, until each tab shows a catalogue from the server again, that the
    // tabs show the local catalogues, and why.
    void onLocalCataloguesLoadedReceived(
        NetworkCommunicator::FallbackCause cause = NetworkCommunicator::FallbackCause::ServerUnreachable);
    // Local copies of the catalogues (their file names) missing or
    // unreadable: said in the notice until the server has given each of
    // those catalogues, since it tells which versions cannot be shown.
    void onLocalCatalogueInfosReceived(QString message, QStringList fileNames);
    void onProgressReceived(int value, int maximum);

    // Plugins and Softwares tabs
    void onPluginTreeWidgetItemSelected(QTreeWidgetItem* itemSelected, QTreeWidgetItem* previousItemSelected);
    void onCheckForPluginUpdateClicked(bool isChecked = false);
    void onUpdatePluginClicked(bool isChecked = false);
    void onSoftwareTreeWidgetItemSelected(QTreeWidgetItem* itemSelected, QTreeWidgetItem* previousItemSelected);
    void onCheckForSoftwareUpdateClicked(bool isChecked = false);
    void onUpdateSoftwareClicked(bool isChecked = false);
    void onSoftwareUpdateFinishedReceived();

    // Firmware update flow
    void onUpdateDeviceClicked(bool isChecked = false);
    void onUpdateDeviceManuallyClicked(bool isChecked = false);
    void checkChannelConnectionForServerSelection(QString serverLink);
    void checkChannelConnectionForManualSelection(QStringList filters);
    void onStartMotherboardUpdateReceived();
    void onFirmwareUpdaterResponseReceived(char cmd, nsFirmware::MessageStatus status, int progress);
    void onSendMessageToProgressDialogReceived(QString detailsInformation);
    void onModifyFileProgressDialogReceived(QString detailsInformation);
    void onCloseProgressDialogReceived();
    void onProgressForceExitReceived();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Set-up, catalogue dispatch and transfers (VEKUpdaterWidget.cpp)
    void createFirmwareUpdater(const QSharedPointer<CommunicatorFactory>& transports);
    void wrongPortDetected() override;
    void channelsNotProgrammed() override;
    void createNetworkCommunicator();
    void initializePanes();
    void onFirmwaresCatalogueReceived(const QJsonObject& root);
    void onSoftwaresCatalogueReceived(const QJsonObject& root);
    void onPluginsCatalogueReceived(const QJsonObject& root);
    // The catalogues of the document came from the server: the notice no
    // longer says what it said of them.
    void clearCatalogueNotices(const QJsonObject& root);
    void updateCatalogueNotice();
    void showDownloadTexts(const QUrl& url);
    void closeProgressDialog();
    bool isFirmwareDownload(const QString& fileName) const;
    void handleDownloadedFile();
    // A download nobody waits for any more (its flow was stopped meanwhile).
    void dropUnawaitedDownload(const QString& fileName);

    // Devices tab: rows and statuses (VEKUpdaterWidgetDevicesTab.cpp)
    void initializeDeviceTree();
    QTreeWidgetItem* typeItem(int deviceType) const;
    void setTypeItemHidden(nsUpdater::DeviceIdentifier deviceType, bool hidden);
    void setDeviceItemConnected(QTreeWidgetItem* item, bool connected);
    void addConnectedDeviceItem(const FirmwareInformation& information, nsUpdater::DeviceIdentifier deviceType,
                                QTreeWidgetItem* typeItem, const QString& name, const QString& uid);
    void removeDeviceItems(const QString& uid);

    // Devices tab: the selection's panes; each fills the working texts it changes.
    void fillVersionPanes(const FirmwareInformation& information, QTreeWidgetItem* item, QString& bootloader,
                          QString& motherboard, QString& channel);
    void fillDevicePanesByType(int deviceType, const FirmwareInformation& information, QTreeWidgetItem* item,
                               QString& bootloader, QString& motherboard, QString& channel, QString& description);
    void checkDeprecatedDriver(int threshold, const QString& deviceDescription, const FirmwareInformation& information,
                               QTreeWidgetItem* item, QString& description);
    void fillBootloaderPanes(const FirmwareInformation& information, const QString& deviceNote, QString& bootloader,
                             QString& description);
    void fillCameraPanes(QTreeWidgetItem* item, const QString& deviceDescription, QString& bootloader,
                         QString& motherboard, QString& channel, QString& description);
    void fillChannelsPanes(const FirmwareInformation& information, QTreeWidgetItem* item, const QString& deviceNote,
                           QString& bootloader, QString& description);
    void fillMotherboardPanes(const FirmwareInformation& information, QTreeWidgetItem* item, const QString& deviceNote,
                              QString& bootloader, QString& motherboard, QString& description);
    void fillUSB3DriverPanes(const FirmwareInformation& information, const QString& deviceNote, QString& bootloader,
                             QString& description);
    void fillSarvantiPanes(const FirmwareInformation& information, QTreeWidgetItem* item,
                           const QString& deviceDescription, QString& motherboard, QString& description);
    void applyConnectedRule(QTreeWidgetItem* item);
    QString standardDescription(int deviceType, const QString& deviceDescription) const;
    QString firstCameraSerialNumber() const;

    // Firmware update from the catalogue, and what both flows share (VEKUpdaterWidgetServerUpdate.cpp)
    void connectFirmwareUpdateFlow();
    QTreeWidgetItem* selectedDeviceRow() const;
    int selectedRowType(QTreeWidgetItem* row) const;
    QList<FirmwareInformation> firmwareRecords(int deviceType) const;
    static QString address(const QList<FirmwareInformation>& records, int position);
    QSharedPointer<MovraDeviceInfo> firstAvailableDevice(int deviceType) const;
    // One press, one update: a flow starts only when none runs, and ends
    // once nothing of it is pending (a download, an update, a channel wait,
    // the pause after a success). The flow's part of the window's close lock
    // and the update buttons are taken and given back here, and nowhere else.
    void beginFlow();
    void endFlowIfIdle();
    // An update's report always belongs to a flow.
    void updateReportArrived();
    void updateFromServer();
    bool beginUpdate(QTreeWidgetItem*& row, int& deviceType);
    bool refusedForWrongPort(const DeviceTypeRules::Row& rule, const QString& firstUid);
    void applyUpdateEffects(const DeviceTypeRules::Row& rule);
    bool firstDeviceHasProductId(int deviceType, quint16 productId) const;
    bool selectServerFirmwareUrl(int deviceType, const QList<FirmwareInformation>& records, QString& url,
                                 bool& proceed);
    bool chooseCypressBoardUrl(const QList<FirmwareInformation>& records, QString& url);
    bool chooseChannelsUrl(const QList<FirmwareInformation>& records, QString& url);
    bool chooseConsoleUrl(const QList<FirmwareInformation>& records, QString& url);
    bool chooseGQZ3Url(const QList<FirmwareInformation>& records, QString& url);
    bool chooseKAVORUrl(const QList<FirmwareInformation>& records, QString& url);
    bool chooseMotherboardUrl(QString& url);
    bool chooseChannelUrlForMotherboard(QString& url);
    QMessageBox::StandardButton askMotherboardOrChannels();
    bool askConsolePortChange();
    void showWrongPortBox();
    void showSeveralDevicesBox();
    // A reason, when given, ends the informative text as its error information.
    UpdateFlowAnswer showUpdateBox(UpdateFlowBox which, const QString& argument = QString(),
                                   const QString& reason = QString());
    bool selectedTypeWaitsForChannels() const;
    bool channelsFromServer(const QString& channelUrl, QString& url);
    void waitForChannelsForServer(const QString& url);
    void waitForChannels(const std::function<void()>& checkAgain);
    void startFirmwareDownload(const QList<FirmwareInformation>& records, const QString& url);
    void startMotherboardDownload(const QList<FirmwareInformation>& records);
    // Only a file the program can program is downloaded; the pause comes
    // between the dialog's texts and the request.
    void requestFirmwareFile(const QUrl& url, int pauseMs = 0);
    // Hands the file to the firmware updater, or shows why it refused it;
    // afterwards m_session.updating says whether an update runs (this one,
    // or one already running, whose flow the refusal leaves as it was).
    void startProgramming(const QString& filePath, bool serverMode);
    void showProgressDialogOnce();
    void showFirmwareProgressStep(char cmd, int progress);
    // The box of an update's end, shown once the report's own call has
    // returned: the device's next step never waits for a person.
    void showUpdateResult(char cmd, nsFirmware::MessageStatus status);
    QString firmwareErrorText(char cmd) const;
    void showUpdateCompleted();

    // Manual firmware update (VEKUpdaterWidgetManualUpdate.cpp)
    void updateManually();
    void execFirmwareFileDialog(const QList<FirmwareInformation>& records, QFileDialog* dialog);
    bool setManualFileFilter(int deviceType, FirmwareInformation information, QFileDialog* dialog);
    bool setChannelsFileFilter(QFileDialog* dialog);
    bool setBootloaderFileFilter(const FirmwareInformation& information, QFileDialog* dialog);
    bool setConsoleFileFilter(const FirmwareInformation& information, QFileDialog* dialog);
    bool setMemoryManagerFileFilter(const FirmwareInformation& information, QFileDialog* dialog);
    bool setGQZ3FileFilter(const FirmwareInformation& information, QFileDialog* dialog);
    bool setKAVORFileFilter(QFileDialog* dialog);
    bool setMotherboardFileFilter(QTreeWidgetItem* row, QFileDialog* dialog);
    void appendMotherboardFileFilters(const QString& name, QStringList& filters);
    bool chooseChannelFileFilter(const QString& name, QStringList& filters);
    bool setUSB3DriverFileFilter(const FirmwareInformation& information, QFileDialog* dialog);
    void chooseMotherboardFileAfterChannels(QTreeWidgetItem* row);
    // The channels were updated and the motherboard step ended without an update.
    void motherboardNotUpdated();
    bool askChannelsFirst();
    bool channelsFromFile(const QStringList& channelFilters, QStringList& filters);
    void waitForChannelsForManual(const QStringList& filters);
    void chooseChannelFileAfterWait(const QStringList& filters);

    // Plugins and Softwares tabs (VEKUpdaterWidgetPluginsSoftwares.cpp)
    void readInstalledSoftware(QString& acquisitionVersion, QString& memoryManagerVersion, QString& analysisVersion);
    void readInstalledPlugins();
    void initializeNameTree(QTreeWidget* tree, const QList<int>& identifiers, const QStringList& names);
    void initializePluginTree();
    void initializeSoftwareTree();
    void setItemInstalled(QTreeWidgetItem* item, bool installed);
    void refreshPluginInstallStatus();
    void startSoftwareDownload(const QString& url, int program);
    // A file already being downloaded is not asked for again.
    void requestTabDownload(const QUrl& url, TabDownloads::Kind kind, int program = TabDownloads::NoProgram);
    // Once a tab's download has ended, or all were dropped.
    void tabDownloadEnded();
    // The dialog shows a tab's download again once the one whose texts it
    // holds has ended or a firmware flow has had it meanwhile.
    void showTabDownloadProgress(const QString& fileName, int value, int maximum);
    // One download and one installer per program at a time.
    bool programUpdateUnderWay(int program) const;
    void runInstaller(const QString& fileName, int program);
    void onInstallerFinishedReceived(const QString& installerPath);
    void onInstallerStartFailedReceived(const QString& installerPath, const QString& message);

    // The pause after a success box, before the flow ends.
    QTimer* m_flowEndTimer = nullptr;
    QTimer* m_channelWaitTimer = nullptr;

    // The form of UpdaterWidgetUi.ui.
    Ui::UpdaterWidget* m_ui = nullptr;
    QString m_deviceBootloaderTemplate;
    QString m_deviceMotherboardTemplate;
    QString m_deviceChannelTemplate;
    QString m_deviceDescriptionTemplate;
    QString m_pluginVersionTemplate;
    QString m_pluginDescriptionTemplate;
    QString m_softwareVersionTemplate;
    QString m_softwareDescriptionTemplate;
    NetworkCommunicator* m_networkCommunicator = nullptr;
    QThread* m_networkThread = nullptr;
    QSharedPointer<UpdaterInformationHandler> m_informationHandler;
    QSharedPointer<FirmwareUpdater> m_firmwareUpdater;
    QSharedPointer<ProgressDialog> m_progressDialog;
    ProgressCoalescer* m_firmwareProgress = nullptr;
    std::unique_ptr<UpdateButtonsHold> m_updateButtons;
    CloseLock* m_closeLock = nullptr;
    InstallerRunner* m_installerRunner = nullptr;
    bool m_acquisitionSoftwareInstalled = true;
    bool m_memoryManagerInstalled = true;
    bool m_analysisSoftwareInstalled = true;
    bool m_motherboardUpdateAvailable = true;
    bool m_channelsUpdateAvailable = true;
    bool m_updatesChecked = false;
    int m_connectedDeviceCount = 0;
    QString m_lightSourceMotherboardUrl;
    QString m_consoleMotherboardUrl;
    QString m_installerPath;
    // The marker keys of the catalogues whose versions the tabs show from
    // the local copies, and the notice that says so.
    QStringList m_localCatalogueMarkers;
    QString m_localCataloguesNotice;
    // What was said of local copies that are missing or unreadable, with
    // the marker keys of the catalogues still missing.
    struct MissingCatalogues
    {
        QString message;
        QStringList markers;
    };
    QList<MissingCatalogues> m_missingCatalogues;
    // The notice as last sent.
    QString m_catalogueNotice;
    // The firmware update under way.
    FirmwareUpdateSession m_session;
    TabDownloads m_tabDownloads;
    // The tab's download whose texts the progress dialog shows; empty once
    // a firmware flow has taken the dialog.
    QString m_dialogTabDownload;
    // The installers that run, by path, with the program each updates.
    QHash<QString, int> m_runningInstallers;
};
