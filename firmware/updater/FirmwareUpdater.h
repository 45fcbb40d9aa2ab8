#pragma once

#include "device/CommunicatorFactory.h"
#include "device/MovraDeviceInfo.h"
#include "device/MovraHardwareServer.h"
#include "firmware/core/AbstractFirmwareCommunicator.h"
#include "firmware/updater/DeviceCommunicationInfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

#include <functional>

class UpdateNotices;

// The firmware engine's device side: lists the devices the hardware server
// reports, reads their installed versions through short-lived version-query
// communicators, and drives one firmware update at a time. Lives in the GUI
// thread and is the only object that talks to the hardware server.
class FirmwareUpdater : public QObject
{
    Q_OBJECT

public:
    static constexpr int VersionWaitMs = 3000;
    static constexpr int TV720VersionWaitMs = 10000;
    static constexpr int CameraFoundMessageMs = 3000;
    static constexpr int DeviceRemovedMessageMs = 1500;

    explicit FirmwareUpdater(QObject* parent = nullptr);
    // Tests give the hardware server their own transports.
    explicit FirmwareUpdater(QSharedPointer<CommunicatorFactory> transports, QObject* parent = nullptr);
    ~FirmwareUpdater() override;

    QList<QSharedPointer<MovraDeviceInfo>> getAvailableDevices(nsUpdater::DeviceIdentifier type) const;
    // Where the user is told what the reports cannot say, also by the
    // updates started afterwards; null (the default): no one is told.
    void setNotices(UpdateNotices* notices) { m_notices = notices; }
    bool isWaitingForChannels() const { return m_waitingForChannels; }
    void setWaitingForChannels(bool waiting) { m_waitingForChannels = waiting; }

    // What startUpdate did; the values are kept.
    enum class StartResult : int {
        // The update was handed to its communicator.
        Started = 0,
        // No such device, or no communicator for its type.
        NoSuchDevice = 1,
        // The file was refused (a downloaded one is deleted).
        FileRefused = 2,
        // The file name is not allowed for the type.
        FileNotAllowed = 3,
        // The device is on a link it cannot be reprogrammed over (the
        // Ethernet microscopes: over USB only).
        WrongLink = 4,
        // An update is under way; it runs to its end before another starts.
        UpdateRunning = 5,
    };
    Q_ENUM(StartResult)

    StartResult startUpdate(const QString& filePath, int deviceType, const QString& uid, bool motherboardPhase,
                            bool serverMode);
    // From a start that handed an update over until that update ends: its
    // success, its error, or stopUpdate.
    bool isUpdating() const;
    // Why the last start refused its file (FileRefused), as the reader said it;
    // empty when it gave no reason.
    QString fileRefusal() const { return m_fileRefusal; }

    // Force exit: the running update is cut off from the device and its
    // timers stopped; devices that arrive afterwards are classified again.
    void stopUpdate();

    // The type an update really runs with, from the file name and the phase.
    static int adjustUpdateType(int deviceType, const QString& filePath, bool motherboardPhase);

signals:
    void sendMessageToStatusBar(QString message, int timeout);
    void sendCommandToDevice(QSharedPointer<MovraDeviceInfo> deviceInfo, QByteArray cmd);
    void sendCtrlCmdToDevice(QSharedPointer<MovraDeviceInfo> deviceInfo, QByteArray cmd);
    void sendSerialCommandToDevice(QSharedPointer<MovraDeviceInfo> deviceInfo, QByteArray cmd);
    void sendBootloaderItemStatusToView(bool status);
    void sendMotherboardItemStatusToView(bool status);
    void sendChannelsItemStatusToView(bool status);
    void sendUSB3CommunicationItemStatusToView(bool status);
    void sendDeviceResponseToView(char msg, nsFirmware::MessageStatus status, int progress);
    void sendMessageToProgressDialog(QString detailsInformation);
    void sendCloseProgressDialog();
    void sendFileProgressToProgressDialog(QString detailsInformation);
    void sendInstalledVersionToView(QSharedPointer<nsUpdater::DeviceCommunicationInfo> infos);
    void sendDeviceConnectedToView(nsUpdater::DeviceIdentifier deviceID, QString name, QString uid, bool isConnected);
    void sendCommandReceivedToCommunicator(QSharedPointer<MovraDeviceInfo> deviceInfo, QByteArray data);
    void sendReconnectedToBootloader(QSharedPointer<MovraDeviceInfo> deviceInfo);
    void sendStartMotherboardUpdate();
    void openUSBDevice(QSharedPointer<MovraDeviceInfo> deviceInfo);
    void openEthernetDevice(QSharedPointer<MovraDeviceInfo> deviceInfo);
    void openCameraDevice(QSharedPointer<MovraDeviceInfo> deviceInfo);
    void openSerialDevice(QSharedPointer<MovraDeviceInfo> deviceInfo);
    void closeSerialDevice(QSharedPointer<MovraDeviceInfo> deviceInfo);

public slots:
    void setReadyToReceiveDevice();

private slots:
    void onDeviceInserted(QSharedPointer<MovraDeviceInfo> deviceInfo);
    void onDeviceRemoved(QSharedPointer<MovraDeviceInfo> deviceInfo);
    void onCameraRemoved(QSharedPointer<MovraDeviceInfo> deviceInfo);
    void onDeviceConnectionChanged(QSharedPointer<MovraDeviceInfo> deviceInfo, bool isOpened);
    void onReconnectToBootloaderReceived(QString uid);
    void onReconnectToSerialBootloaderReceived(QString serialNumber);
    void onReconnectToUSB3CommunicatorReceived();
    void onSendInstalledVersionReceived(nsUpdater::DeviceIdentifier deviceID, nsFirmware::DeviceVersions deviceVersions,
                                        QString uid);
    void setVersions();
    void clearAvailableDevices();
    void onMicVersionReceived(QByteArray version);
    void onUpdateResponseReceived(char msg, nsFirmware::MessageStatus status, int progress);
    void readHeldBackDevices();

protected:
    // The two factories: lookups in FirmwareFamilyRegistry, null where the
    // type has no communicator (yet). Tests put their own in.
    virtual AbstractFirmwareCommunicator* createVersionQueryCommunicator(int deviceType,
                                                                         const QSharedPointer<MovraDeviceInfo>& device);
    virtual AbstractFirmwareCommunicator*
    createUpdateCommunicator(int deviceType, const QSharedPointer<MovraDeviceInfo>& device, bool motherboardPhase);

private:
    void connectHardwareServer();
    void wireVersionQueryCommunicator(AbstractFirmwareCommunicator* communicator,
                                      const QSharedPointer<MovraDeviceInfo>& asked);
    void unwireVersionQueryCommunicator(AbstractFirmwareCommunicator* communicator);
    void wireUpdateCommunicator(AbstractFirmwareCommunicator* communicator);
    // Classifies a listed device and asks its installed versions.
    void readDevice(const QSharedPointer<MovraDeviceInfo>& deviceInfo);
    // An end of the update was heard. A device a re-find handed back has
    // gone on with the update, and so has the updated device when the
    // update's clear dropped it and it never left; after a success they are
    // left to what comes of it (their new firmware, the next step), after
    // any other end they stay where the update left them and are read with
    // the held-back devices, as ones plugged in that state would be, so
    // that the update can be tried again, however often it fails.
    void noteUpdateEnd(bool succeeded);
    bool isListed(const QString& uid) const;
    // The devices listed while the update ran are read once the call that
    // ended it has returned: the communicator that reported the end may
    // still be handling the reply that ended it.
    void readHeldBackDevicesLater();
    // What each re-find does with the device it found.
    void handBack(const QSharedPointer<MovraDeviceInfo>& device);
    // A re-find found nothing: the update ends here, as an error of its
    // communicator ends it.
    void failReFind();
    // A device a re-find may hand back: the updated device itself, or one
    // that arrived after the update started.
    bool mayBeFoundAgain(const QSharedPointer<MovraDeviceInfo>& device) const;
    // The devices that arrived since the update started and that isBack
    // takes for the reset instrument, in list order.
    QList<QSharedPointer<MovraDeviceInfo>>
    devicesBack(const std::function<bool(const QSharedPointer<MovraDeviceInfo>&)>& isBack) const;
    // The one candidate; null when there are none or several.
    static QSharedPointer<MovraDeviceInfo> soleOf(const QList<QSharedPointer<MovraDeviceInfo>>& candidates);

    QSharedPointer<MovraHardwareServer> m_hardwareServer;
    QList<QSharedPointer<MovraDeviceInfo>> m_availableDevices;
    QList<QSharedPointer<nsUpdater::DeviceCommunicationInfo>> m_communicationInfos;
    QSharedPointer<AbstractFirmwareCommunicator> m_updateCommunicator;
    QSharedPointer<QTimer> m_versionTimer;
    QList<AbstractFirmwareCommunicator*> m_versionQueryCommunicators;
    bool m_waitingForChannels = false;
    // The device the last start handed to its communicator, and every other
    // device listed at that moment: the update's reset takes away only the
    // first, and a re-find never hands back one of the others.
    QSharedPointer<MovraDeviceInfo> m_updatedDevice;
    QList<QSharedPointer<MovraDeviceInfo>> m_listedBeforeUpdate;
    // Listed while an update ran, not read yet; the device a re-find hands
    // back belongs to the update and leaves this list for the next one.
    QList<QSharedPointer<MovraDeviceInfo>> m_heldBack;
    // Held back, then handed back by a re-find during the running update:
    // not read yet either.
    QList<QSharedPointer<MovraDeviceInfo>> m_foundAgain;
    // The updated device as the update's clear dropped it, until a removal
    // of it is heard: until then it is still plugged (already in its
    // bootloader, or one that never reset).
    QSharedPointer<MovraDeviceInfo> m_droppedByClear;
    QString m_fileRefusal;
    UpdateNotices* m_notices = nullptr;
};
