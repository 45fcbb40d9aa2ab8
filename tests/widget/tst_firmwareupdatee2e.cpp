#include "app/catalogue/UpdaterInformationHandler.h"
#include "app/updater/DisplayTables.h"
#include "app/updater/VEKUpdaterWidget.h"
#include "firmware/core/ReplyDeadline.h"
#include "tests/support/CatalogueServer.h"
#include "tests/support/RoadSupport.h"
#include "tests/support/WidgetFixtures.h"
#include "tests/support/WidgetTestEnvironment.h"

#include <QtTest>

#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonObject>
#include <QProgressBar>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

namespace {

const QString FirmwareName = QStringLiteral("Movra-HLX58_Firmware_V2.6.hex");
const QString FirmwarePath = ServedFolder + FirmwareName;
// The same image with the first record's checksum one off.
const QString DamagedName = QStringLiteral("Movra-HLX58_Firmware_V2.9.hex");

QByteArray damagedFirmware()
{
    QByteArray content = IntelHex::file(road::imageOf(QStringLiteral("HLX58")));
    const int last = content.indexOf("\r\n") - 1;
    content[last] = content.at(last) == '0' ? '1' : '0';
    return content;
}

const QString RunningText = QStringLiteral("<b>An update is already running.</b>");

// The reply deadline of the communicators made while it lives.
struct ShortDeadline
{
    explicit ShortDeadline(int ms) { ReplyDeadline::setInitialTimeout(ms); }
    ~ShortDeadline() { ReplyDeadline::setInitialTimeout(0); }
};

// The rotary joint on a simulated bus and the window over it; the window
// goes before the joint.
struct JointInTheWindow
{
    QSharedPointer<SimUsbBus> bus = QSharedPointer<SimUsbBus>::create();
    std::unique_ptr<UsbInstrument> joint =
        std::make_unique<UsbInstrument>(bus, road::profileOf(QStringLiteral("HLX58")), 2, 5);
    VEKUpdaterWidget widget { simulatedUsbTransports(bus).shared() };
    Form form { &widget };
};

// What the progress dialog showed while the update ran, read at each change
// of its bar or its details rather than now and then: the erase's headline
// lasts only until the first programming report, and each headline is
// followed by the bar's value.
struct ProgressWatch : QObject
{
    explicit ProgressWatch(ProgressDialog* dialog)
        : dialog(dialog)
    {
        connect(bar(), &QProgressBar::valueChanged, this, &ProgressWatch::look);
        connect(text(), &QTextBrowser::textChanged, this, &ProgressWatch::look);
    }
    QProgressBar* bar() const { return dialog->findChild<QProgressBar*>(QStringLiteral("progressBar")); }
    QTextBrowser* text() const { return dialog->findChild<QTextBrowser*>(QStringLiteral("textBrowser")); }
    void look()
    {
        if (!dialog->isVisible())
            return;
        const QString headline = dialog->findChild<QLabel*>(QStringLiteral("lb_updating"))->text();
        if (!headlines.contains(headline))
            headlines.append(headline);
        if (bar()->maximum() == 100)
            highestValue = qMax(highestValue, bar()->value());
        // Each line as it stood, the last one changing in place.
        const QString last = text()->toPlainText().section(QLatin1Char('\n'), -1);
        if (!details.endsWith(last + QLatin1Char('\n')))
            details += last + QLatin1Char('\n');
    }
    ProgressDialog* dialog;
    QStringList headlines;
    int highestValue = -1;
    QString details;
};

} // namespace

// A rotary joint on the simulated USB bus, updated from the Devices tab as
// a user would: from the catalogue's file on the local HTTPS server, or
// from a file chosen in the file dialog; and stopped with Force Exit.
class TestFirmwareUpdateE2e : public QObject
{
    Q_OBJECT

private:
    WidgetTestEnvironment m_environment;
    CatalogueServer m_server;

    static QTreeWidgetItem* waitForJoint(Form& form)
    {
        QTreeWidgetItem* joints = form.typeRow(nsUpdater::AssistedRotaryJoint);
        if (!waitForDevices(form, joints, 1, road::FoundAndReadMs))
            return nullptr;
        return joints->child(0);
    }

    static QString servedAddress(const QString& servedName)
    {
        return MovraWebHost + QLatin1Char('/') + ServedFolder + servedName;
    }

    // The served catalogue offers the joint a newer firmware at that address.
    bool checkForUpdates(VEKUpdaterWidget& widget, const QString& address = servedAddress(FirmwareName))
    {
        QJsonObject entry { { QStringLiteral("Version"), QJsonArray { QStringLiteral("2.6") } },
                            { QStringLiteral("URLS"), QJsonArray { address } },
                            { QStringLiteral("Filters"),
                              QJsonArray { QStringLiteral("Movra-HLX58_Firmware_V*.hex") } } };
        QJsonObject root { { QStringLiteral("Firmwares"), 1 }, { QStringLiteral("0"), entry } };
        if (!m_server.writeFile(QStringLiteral("downloads/.updates/firmwares/firmwares_admin.json"),
                                QJsonDocument(root).toJson()))
            return false;
        Form form(&widget);
        form.check->click();
        // The catalogue's versions reach the tree and the buttons.
        return SignalWait([&] {
                   return widget.informationHandler()->getFirmwareInformationList(0).first().motherboardAvailableVersion
                          == QLatin1String("2.6");
               })
            .on(form.tree->model(), &QAbstractItemModel::dataChanged)
            .onEvent(form.update, QEvent::EnabledChange)
            .onEvent(form.manual, QEvent::EnabledChange)
            .wait(10000);
    }

    // The joint found and read, offered a newer firmware, its row selected.
    bool selectJointWithUpdate(JointInTheWindow& rig, const QString& address = servedAddress(FirmwareName))
    {
        QTreeWidgetItem* row = waitForJoint(rig.form);
        if (!row || !checkForUpdates(rig.widget, address))
            return false;
        rig.form.tree->setCurrentItem(row);
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_environment.setUp());
        QVERIFY(m_environment.makeDesktopFolder());
        QVERIFY(m_server.start(QStringLiteral(MOVRA_HTTPS_SERVER), QUrl(MovraWebHost).host()));
        QVERIFY(m_server.writeFile(FirmwarePath, IntelHex::file(road::imageOf(QStringLiteral("HLX58")))));
        QVERIFY(m_server.writeFile(ServedFolder + DamagedName, damagedFirmware()));
    }

    void update_data()
    {
        QTest::addColumn<bool>("fromCatalogue");
        QTest::newRow("from the catalogue") << true;
        QTest::newRow("from a chosen file") << false;
    }

    void update()
    {
        QFETCH(bool, fromCatalogue);
        auto bus = QSharedPointer<SimUsbBus>::create();
        auto joint = std::make_unique<UsbInstrument>(bus, road::profileOf(QStringLiteral("HLX58")), 2, 5);
        {
            VEKUpdaterWidget widget(simulatedUsbTransports(bus).shared());
            Form form(&widget);
            QTreeWidgetItem* row = waitForJoint(form);
            QVERIFY(row);
            const QString before = joint->uid();
            QVERIFY(checkForUpdates(widget));
            form.tree->setCurrentItem(row);

            // A file whose name the dialog's filters admit, on the desktop.
            const QString chosen = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0)
                                   + QLatin1Char('/') + FirmwareName;
            if (!fromCatalogue)
                QVERIFY(!road::writeFile(chosen, road::imageOf("HLX58")).isEmpty());

            QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
            QVERIFY(progressDialog());
            ProgressWatch watch(progressDialog());
            bool lockedAtSuccess = false;
            // Started as the box shows, before it is closed: the unlock's
            // wait has not begun yet, however late the test runs afterwards.
            QElapsedTimer clock;
            DialogAnswerer user(fromCatalogue ? QStringList { QStringLiteral("OK") }
                                              : QStringList { QStringLiteral("file:") + chosen, QStringLiteral("OK") });
            user.onShown = [&](const DialogAnswerer::Seen& seen) {
                if (seen.text != CompletedText)
                    return;
                lockedAtSuccess = !lock.isEmpty() && lock.last().at(0).toBool();
                clock.start();
            };
            // The download is quick: what the dialog says is read when it is asked for.
            QString downloadHeadline;
            QString downloadDetails;
            connect(&widget, &VEKUpdaterWidget::sendRequestToNetwork, &watch, [&](QUrl, bool isJson) {
                if (isJson || !progressDialog())
                    return;
                downloadHeadline = progressDialog()->findChild<QLabel*>(QStringLiteral("lb_updating"))->text();
                downloadDetails =
                    progressDialog()->findChild<QTextBrowser*>(QStringLiteral("textBrowser"))->toPlainText();
            });
            QVERIFY(fromCatalogue ? form.update->isEnabled() : form.manual->isEnabled());
            (fromCatalogue ? form.update : form.manual)->click();
            QVERIFY(waitForBox(user, { CompletedText }, road::UpdateMs + 10000));
            if (!fromCatalogue) {
                QCOMPARE(user.seen.first().kind, QStringLiteral("file"));
                QCOMPARE(user.seen.first().nameFilters, QStringList { QStringLiteral("Movra-HLX58_Firmware_V*.hex") });
                QVERIFY(QDir::match(user.seen.first().nameFilters, FirmwareName));
            }
            QCOMPARE(user.seen.size(), fromCatalogue ? 1 : 2);

            // Progress lines and bar, the close lock held until the box.
            if (fromCatalogue) {
                QCOMPARE(downloadHeadline, QStringLiteral("<b>Downloading</b> [%1]").arg(FirmwareName));
                QVERIFY(downloadDetails.contains(QStringLiteral("Currently downloading from :")));
                QVERIFY(downloadDetails.contains(MovraWebHost + QLatin1Char('/') + FirmwarePath));
            }
            QVERIFY2(watch.headlines.contains(QStringLiteral("<b>Erasing Firmware</b>")),
                     qPrintable(watch.headlines.join(QLatin1Char('|'))));
            QVERIFY(watch.headlines.contains(QStringLiteral("<b>Updating Firmware</b> [%1]").arg(FirmwareName)));
            QVERIFY(watch.details.contains(QStringLiteral("Erasing the old hex file... [Done]")));
            QVERIFY2(watch.highestValue >= 90, qPrintable(QString::number(watch.highestValue)));
            QVERIFY(lockedAtSuccess);

            // Free 5000 ms after the box was closed.
            QVERIFY(SignalWait([&] { return !lock.last().at(0).toBool(); })
                        .on(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior)
                        .wait(15000));
            QVERIFY2(clock.elapsed() >= 4800, qPrintable(QString::number(clock.elapsed())));

            // Back in its application, found and read again at its new address.
            sim::Instrument& core = joint->core();
            QVERIFY(joint->waitUntil([&] { return core.jumped(); }, StepWait::OnItsWayMs));
            QCOMPARE(core.eraseCount(), 1);
            QCOMPARE(core.badFrames(), 0);
            QVERIFY(joint->waitUntil([&] { return joint->uid() != before; }, StepWait::OnItsWayMs));
            QVERIFY(SignalWait([&] {
                        return form.typeRow(0)->childCount() == 1
                               && widget.informationHandler()->getFirmwareInformationList(0).first().uid == joint->uid()
                               && widget.informationHandler()
                                          ->getFirmwareInformationList(0)
                                          .first()
                                          .motherboardInstalledVersion
                                      == QLatin1String("2.5");
                    })
                        .on(form.tree->model(), &QAbstractItemModel::rowsInserted)
                        .on(form.tree->model(), &QAbstractItemModel::dataChanged)
                        .wait(road::FoundAndReadMs));
            // Its new row is not selected: no button is left that a press
            // would leave without an answer, until the row is chosen again.
            QVERIFY(form.tree->selectedItems().isEmpty());
            QVERIFY(everyEnabledUpdateButtonAnswers(form));
            form.tree->setCurrentItem(form.typeRow(0)->child(0));
            QVERIFY(form.update->isEnabled());
            QVERIFY(form.manual->isEnabled());
            // A download is the program's own and goes; a chosen file stays.
            QCOMPARE(QFile::exists(QDir::homePath() + QStringLiteral("/downloads/") + FirmwareName), false);
            QCOMPARE(QFile::exists(chosen), !fromCatalogue);
            QFile::remove(chosen);
        }
        joint.reset();
    }

    // A user who leaves the success box open: the joint has its jump all the
    // same, is back in its application with its row, and no failure
    // follows, however long past the reply deadline the box stays.
    void successBoxLeftOpen()
    {
        constexpr int DeadlineMs = 4000;
        const ShortDeadline deadline(DeadlineMs);
        {
            JointInTheWindow rig;
            VEKUpdaterWidget& widget = rig.widget;
            Form& form = rig.form;
            UsbInstrument* joint = rig.joint.get();
            const QString before = joint->uid();
            QVERIFY(selectJointWithUpdate(rig));

            const auto backWithItsRow = [&] {
                const QList<FirmwareInformation> joints = widget.informationHandler()->getFirmwareInformationList(0);
                return joint->core().jumped() && joint->uid() != before && form.typeRow(0)->childCount() == 1
                       && joints.first().uid == joint->uid()
                       && joints.first().motherboardInstalledVersion == QLatin1String("2.5");
            };
            // The success box is left open twice the deadline, and until the
            // joint is back, then closed; the user answers whatever else opens.
            DialogAnswerer user({ QStringLiteral("hold") });
            QElapsedTimer open;
            QPointer<QWidget> completedBox;
            bool backWhileOpen = false;
            const auto closeWhenDone = [&](bool bound) {
                if (!completedBox || !completedBox->isVisible())
                    return;
                backWhileOpen = open.elapsed() >= 2 * DeadlineMs && backWithItsRow();
                if (backWhileOpen || bound)
                    qobject_cast<QMessageBox*>(completedBox.data())->button(QMessageBox::Ok)->click();
            };
            QObject holder;
            user.onShown = [&](const DialogAnswerer::Seen& seen) {
                if (seen.text != CompletedText)
                    return;
                completedBox = QApplication::activeModalWidget();
                open.start();
                connect(form.tree->model(), &QAbstractItemModel::rowsInserted, &holder, [&] { closeWhenDone(false); });
                connect(form.tree->model(), &QAbstractItemModel::dataChanged, &holder, [&] { closeWhenDone(false); });
                QTimer::singleShot(2 * DeadlineMs, &holder, [&] { closeWhenDone(false); });
                QTimer::singleShot(2 * DeadlineMs + road::FoundAndReadMs + 20000, &holder,
                                   [&] { closeWhenDone(true); });
            };
            form.update->click();
            QVERIFY(waitForBox(user, { CompletedText, FailedText }, road::UpdateMs + 10000));
            // The wait ended with the box's own loop: closed, once back or at the bound.
            QVERIFY(!completedBox || !completedBox->isVisible());
            QVERIFY(backWhileOpen);
            QCOMPARE(user.seen.size(), 1);
            QCOMPARE(user.seen.first().text, CompletedText);
            QCOMPARE(joint->core().eraseCount(), 1);
            QVERIFY(backWithItsRow());
        }
    }

    // A second press of either button while the first press's download
    // runs does nothing: one download, one update, the joint back in its
    // application, and the window locked until the success box.
    void secondPressDuringDownload_data()
    {
        QTest::addColumn<bool>("secondOnServer");
        QTest::newRow("Update from server again") << true;
        QTest::newRow("then Update manually") << false;
    }

    void secondPressDuringDownload()
    {
        QFETCH(bool, secondOnServer);
        {
            JointInTheWindow rig;
            VEKUpdaterWidget& widget = rig.widget;
            Form& form = rig.form;
            UsbInstrument* joint = rig.joint.get();
            const QString before = joint->uid();
            QVERIFY(selectJointWithUpdate(rig));
            QVERIFY(form.update->isEnabled());
            QVERIFY(form.manual->isEnabled());

            QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
            int downloads = 0;
            bool disabledDuringDownload = false;
            QObject pressAgain;
            connect(&widget, &VEKUpdaterWidget::sendRequestToNetwork, &pressAgain, [&](QUrl, bool isJson) {
                if (isJson || ++downloads > 1)
                    return;
                disabledDuringDownload = !form.update->isEnabled() && !form.manual->isEnabled();
                (secondOnServer ? form.update : form.manual)->click();
            });
            QStringList locksUntilSuccess;
            // A file dialog, had one opened, is rejected.
            DialogAnswerer user({ QStringLiteral("OK") });
            user.onShown = [&](const DialogAnswerer::Seen& seen) {
                if (seen.text == CompletedText) {
                    for (const QList<QVariant>& value : lock)
                        locksUntilSuccess << (value.at(0).toBool() ? QStringLiteral("locked") : QStringLiteral("free"));
                }
            };
            form.update->click();
            QVERIFY(waitForBox(user, { CompletedText, FailedText }, road::UpdateMs + 10000));
            QCOMPARE(user.seen.size(), 1);
            QCOMPARE(user.seen.first().text, CompletedText);
            QVERIFY(disabledDuringDownload);
            QCOMPARE(downloads, 1);
            QVERIFY(!locksUntilSuccess.isEmpty());
            QVERIFY2(!locksUntilSuccess.contains(QStringLiteral("free")), qPrintable(locksUntilSuccess.join(' ')));
            QVERIFY(joint->waitUntil([&] { return joint->core().jumped(); }, StepWait::OnItsWayMs));
            QCOMPARE(joint->core().eraseCount(), 1);
            QCOMPARE(joint->core().badFrames(), 0);
            QVERIFY(SignalWait([&] {
                        return form.typeRow(0)->childCount() == 1
                               && widget.informationHandler()->getFirmwareInformationList(0).first().uid == joint->uid()
                               && joint->uid() != before;
                    })
                        .on(form.tree->model(), &QAbstractItemModel::rowsInserted)
                        .on(form.tree->model(), &QAbstractItemModel::dataChanged)
                        .wait(road::FoundAndReadMs + 20000));
        }
    }

    // A firmware file whose download nobody waits for any more (its flow
    // was stopped meanwhile) arrives while an update runs: it is not handed
    // over, nothing is asked of the user, the window stays locked, the
    // running update ends as it would have, and the file goes.
    void downloadFinishedDuringAnUpdate()
    {
        const QString chosen = m_environment.filePath(QStringLiteral("Movra-HLX58_Firmware_V2.6.hex"));
        QVERIFY(!road::writeFile(chosen, road::imageOf("HLX58")).isEmpty());
        const QString second = QStringLiteral("Movra-HLX58_Firmware_V2.7.hex");
        const QString downloaded = QDir::homePath() + QStringLiteral("/downloads/") + second;
        QVERIFY(!road::writeFile(downloaded, road::imageOf("HLX58")).isEmpty());
        {
            JointInTheWindow rig;
            VEKUpdaterWidget& widget = rig.widget;
            UsbInstrument* joint = rig.joint.get();
            QVERIFY(selectJointWithUpdate(rig));
            QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
            const auto neverFree = [&] {
                for (const QList<QVariant>& value : lock) {
                    if (!value.at(0).toBool())
                        return false;
                }
                return !lock.isEmpty();
            };
            DialogAnswerer user({ QStringLiteral("file:") + chosen, QStringLiteral("OK") });
            rig.form.manual->click();
            QVERIFY(joint->waitUntil([&] { return joint->core().programmingPackets() >= 2; }, road::UpdateMs));
            widget.onNetworkReplyDownloadDoneReceived(second);
            QCOMPARE(user.seen.size(), 1);
            QVERIFY(!QFile::exists(downloaded));
            QVERIFY(neverFree());
            QVERIFY(waitForBox(user, { CompletedText, FailedText }, road::UpdateMs + 10000));
            QCOMPARE(user.seen.size(), 2);
            QCOMPARE(user.seen.last().text, CompletedText);
            QVERIFY(neverFree());
            QVERIFY(joint->waitUntil([&] { return joint->core().jumped(); }, StepWait::OnItsWayMs));
            QCOMPARE(joint->core().eraseCount(), 1);
        }
        QFile::remove(chosen);
        QFile::remove(downloaded);
    }

    // Downloads of the Plugins and Softwares tabs that end while the
    // joint's update runs, during its download or its programming, are the
    // tabs' own: the update goes on to its success, the window stays locked
    // and both update buttons disabled until then, and the progress dialog
    // keeps the firmware's name.
    void otherDownloadsDuringAnUpdate_data()
    {
        QTest::addColumn<bool>("duringDownload");
        QTest::addColumn<QString>("other");
        for (const bool duringDownload : { true, false }) {
            const char* moment = duringDownload ? "download" : "programming";
            for (const char* other : { "plugin saved", "plugin 404", "software refused" })
                QTest::addRow("%s during the %s", other, moment) << duringDownload << QString::fromLatin1(other);
        }
    }

    void otherDownloadsDuringAnUpdate()
    {
        QFETCH(bool, duringDownload);
        QFETCH(QString, other);
        static int run = 0;
        // The firmware's download is answered once the test writes this file.
        const QString release = QStringLiteral("release-%1").arg(++run);
        const QString chosen = m_environment.filePath(QStringLiteral("Movra-HLX58_Firmware_V2.7.hex"));
        QVERIFY(!road::writeFile(chosen, road::imageOf("HLX58")).isEmpty());
        const QString pluginFolder = m_environment.installRoot() + QStringLiteral("/Movra Tessaly/plugins/");
        const QString plugin = QStringLiteral("OrvexAnalyzer.dll");
        QVERIFY(QDir().mkpath(pluginFolder));
        QFile::remove(pluginFolder + plugin);
        QVERIFY(m_server.writeFile(QStringLiteral("files/") + plugin, "plugin"));
        {
            JointInTheWindow rig;
            VEKUpdaterWidget& widget = rig.widget;
            Form& form = rig.form;
            UsbInstrument* joint = rig.joint.get();
            QVERIFY(selectJointWithUpdate(rig, servedAddress(FirmwareName) + QStringLiteral("?until=") + release));
            QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
            QSignalSpy messages(&widget, &VEKUpdaterWidget::sendMessageToStatusBar);
            DialogAnswerer user(duringDownload ? QStringList { QStringLiteral("OK"), QStringLiteral("OK") }
                                               : QStringList { QStringLiteral("file:") + chosen, QStringLiteral("OK"),
                                                               QStringLiteral("OK") });
            if (duringDownload) {
                form.update->click();
            } else {
                // Programming waits at its 14th packet until the other download has ended.
                joint->core().dropProgrammingAcks(14, 1000000);
                form.manual->click();
                QVERIFY(joint->waitUntil([&] { return joint->core().programmingPackets() >= 14; }, road::UpdateMs));
            }
            const QString headline =
                duringDownload ? QStringLiteral("<b>Downloading</b> [%1]").arg(FirmwareName)
                               : QStringLiteral("<b>Updating Firmware</b> [%1]").arg(QFileInfo(chosen).fileName());
            const auto shownHeadline = [] {
                return progressDialog()->findChild<QLabel*>(QStringLiteral("lb_updating"))->text();
            };
            QCOMPARE(shownHeadline(), headline);

            const QString downloadFailed = QStringLiteral("<b>The download failed.</b>");
            if (other == QLatin1String("plugin saved")) {
                QFileSystemWatcher folder({ pluginFolder });
                pressTabUpdate(widget, QStringLiteral("plugin"), MovraWebHost + QStringLiteral("/files/") + plugin);
                QVERIFY(SignalWait([&] { return QFile::exists(pluginFolder + plugin); })
                            .on(&folder, &QFileSystemWatcher::directoryChanged)
                            .wait(10000));
                // The client reports in order: a refused request's report
                // comes after the plugin's end.
                emit widget.sendRequestToNetwork(QUrl(QStringLiteral("http://127.0.0.1/barrier.json")), true);
                // Other messages may follow it: any of them will do.
                QVERIFY(SignalWait([&] {
                            return std::any_of(messages.cbegin(), messages.cend(), [](const QList<QVariant>& message) {
                                return message.at(0).toString().contains(QStringLiteral("barrier.json"));
                            });
                        })
                            .on(&widget, &VEKUpdaterWidget::sendMessageToStatusBar)
                            .wait(10000));
            } else if (other == QLatin1String("plugin 404")) {
                pressTabUpdate(widget, QStringLiteral("plugin"),
                               MovraWebHost + QStringLiteral("/files/") + plugin + QStringLiteral("?status=404"));
                QVERIFY(waitForBox(user, { downloadFailed }, 10000));
            } else {
                pressTabUpdate(widget, QStringLiteral("software"),
                               QStringLiteral("http://127.0.0.1/MovraTessaly_Setup_9.0.exe"));
                QVERIFY(waitForBox(user, { downloadFailed }, 10000));
            }
            if (other != QLatin1String("plugin saved")) {
                // The box names the file that failed, and says nothing of an
                // instrument that is being programmed.
                const QString file =
                    other == QLatin1String("plugin 404") ? plugin : QStringLiteral("MovraTessaly_Setup_9.0.exe");
                const QString informative = user.seen.last().informative;
                QVERIFY2(informative.contains(QLatin1Char('[') + file + QLatin1Char(']'))
                             && !informative.contains(QLatin1String("programmed")),
                         qPrintable(informative));
            }
            // The update's flow is as it was.
            QCOMPARE(lock.size(), 1);
            QCOMPARE(lock.first().at(0).toBool(), true);
            QVERIFY(!form.update->isEnabled());
            QVERIFY(!form.manual->isEnabled());
            QCOMPARE(shownHeadline(), headline);
            QCOMPARE(joint->core().eraseCount(), duringDownload ? 0 : 1);

            if (duringDownload)
                QVERIFY(m_server.writeFile(release, "go"));
            else
                joint->core().dropProgrammingAcks(0, 0);
            bool heldAtSuccess = false;
            user.onShown = [&](const DialogAnswerer::Seen& seen) {
                heldAtSuccess = seen.text == CompletedText && lock.size() == 1 && !form.update->isEnabled()
                                && !form.manual->isEnabled();
            };
            QVERIFY(waitForBox(user, { CompletedText, FailedText }, road::UpdateMs + 10000));
            QCOMPARE(user.seen.last().text, CompletedText);
            QVERIFY(heldAtSuccess);
            QVERIFY(joint->waitUntil([&] { return joint->core().jumped(); }, StepWait::OnItsWayMs));
            QCOMPARE(joint->core().eraseCount(), 1);
            QCOMPARE(joint->core().badFrames(), 0);
        }
        QFile::remove(chosen);
    }

    // A damaged file, downloaded or chosen, is refused before anything is
    // sent, with the reader's reason in the box; a download is the
    // program's own and does not stay behind, a chosen file does.
    void damagedFileRefused_data()
    {
        QTest::addColumn<bool>("fromCatalogue");
        QTest::newRow("from the catalogue") << true;
        QTest::newRow("from a chosen file") << false;
    }

    void damagedFileRefused()
    {
        QFETCH(bool, fromCatalogue);
        auto bus = QSharedPointer<SimUsbBus>::create();
        auto joint = std::make_unique<UsbInstrument>(bus, road::profileOf(QStringLiteral("HLX58")), 2, 5);
        const QString downloaded = QDir::homePath() + QStringLiteral("/downloads/") + DamagedName;
        const QString chosen = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0)
                               + QLatin1Char('/') + DamagedName;
        if (!fromCatalogue) {
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(damagedFirmware());
        }
        {
            VEKUpdaterWidget widget(simulatedUsbTransports(bus).shared());
            Form form(&widget);
            QTreeWidgetItem* row = waitForJoint(form);
            QVERIFY(row);
            QVERIFY(checkForUpdates(widget, servedAddress(DamagedName)));
            form.tree->setCurrentItem(row);
            QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
            const QString path = fromCatalogue ? downloaded : chosen;
            const QString refused =
                QStringLiteral("<b>Downloaded/Selected file doesn't seem to be accessible [%1].</b>").arg(path);
            DialogAnswerer user(fromCatalogue ? QStringList { QStringLiteral("OK") }
                                              : QStringList { QStringLiteral("file:") + chosen, QStringLiteral("OK") });
            (fromCatalogue ? form.update : form.manual)->click();
            QVERIFY(waitForBox(user, { refused }, 10000));
            QCOMPARE(user.seen.size(), fromCatalogue ? 1 : 2);
            QVERIFY2(user.seen.last().informative.endsWith(
                         QStringLiteral("\n\nError information : Line 1: bad record checksum")),
                     qPrintable(user.seen.last().informative));
            QCOMPARE(QFile::exists(downloaded), false);
            QCOMPARE(QFile::exists(chosen), !fromCatalogue);
            // Nothing runs that would hold the window open.
            QVERIFY(lock.isEmpty() || !lock.last().at(0).toBool());
            QCOMPARE(joint->enumerations(), 1);
        }
        QFile::remove(chosen);
        joint.reset();
    }

    // Only what came over HTTPS is flashed: a catalogue address over clear
    // text or to a local file is refused in a box that names it; the server
    // is not asked, nothing is written and the joint is never touched.
    void onlyHttpsIsFlashed_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http") << "http";
        QTest::newRow("file") << "file";
    }

    void onlyHttpsIsFlashed()
    {
        QFETCH(QString, scheme);
        const QString local = m_environment.filePath(FirmwareName);
        QVERIFY(!road::writeFile(local, road::imageOf("HLX58")).isEmpty());
        QUrl address(servedAddress(FirmwareName));
        if (scheme == QLatin1String("file"))
            address = QUrl::fromLocalFile(local);
        else
            address.setScheme(scheme);
        {
            JointInTheWindow rig;
            VEKUpdaterWidget& widget = rig.widget;
            Form& form = rig.form;
            QVERIFY(selectJointWithUpdate(rig, address.toString()));
            QVERIFY(form.update->isEnabled());
            const int asked = m_server.tunnelRequests().size();
            QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
            DialogAnswerer user({ QStringLiteral("OK") });
            form.update->click();
            QVERIFY(waitForBox(user, { QStringLiteral("<b>The download failed.</b>") }, 10000));
            QCOMPARE(user.seen.size(), 1);
            QVERIFY2(user.seen.first().informative.endsWith(
                         QStringLiteral("Refused to download %1: only https addresses are downloaded")
                             .arg(address.toDisplayString())),
                     qPrintable(user.seen.first().informative));
            QCOMPARE(m_server.tunnelRequests().size(), asked);
            QVERIFY(!QFile::exists(QDir::homePath() + QStringLiteral("/downloads/") + FirmwareName));
            QVERIFY(!lock.isEmpty() && !lock.last().at(0).toBool());
            QCOMPARE(rig.joint->core().eraseCount(), 0);
            QCOMPARE(rig.joint->enumerations(), 1);
        }
        QFile::remove(local);
    }

    // A file that cannot be read is refused before anything is sent; Force
    // Exit in the middle of programming stops the update for good before
    // closing is allowed again.
    void refusedFileAndForceExit()
    {
        auto bus = QSharedPointer<SimUsbBus>::create();
        auto joint = std::make_unique<UsbInstrument>(bus, road::profileOf(QStringLiteral("HLX58")), 2, 5);
        {
            VEKUpdaterWidget widget(simulatedUsbTransports(bus).shared());
            Form form(&widget);
            QTreeWidgetItem* row = waitForJoint(form);
            QVERIFY(row);
            QVERIFY(checkForUpdates(widget));
            form.tree->setCurrentItem(row);
            QVERIFY(form.manual->isEnabled());
            QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);

            const QString missing = m_environment.filePath(QStringLiteral("Movra-HLX58_Firmware_V2.8.hex"));
            {
                DialogAnswerer user({ QStringLiteral("file:") + missing, QStringLiteral("OK") });
                form.manual->click();
                QCOMPARE(user.seen.size(), 2);
                QCOMPARE(
                    user.seen.at(1).text,
                    QStringLiteral("<b>Downloaded/Selected file doesn't seem to be accessible [%1].</b>").arg(missing));
                // Held by the press alone, free once it has ended.
                QVERIFY(lock.isEmpty() || !lock.last().at(0).toBool());
            }

            // Programming stalls after packet 10: the updater would re-send
            // every 5000 ms.
            joint->core().dropProgrammingAcks(10, 100000);
            const QString path = m_environment.filePath(QStringLiteral("Movra-HLX58_Firmware_V2.7.hex"));
            QVERIFY(!road::writeFile(path, road::imageOf("HLX58")).isEmpty());
            DialogAnswerer user({ QStringLiteral("file:") + path });
            form.manual->click();
            QVERIFY(joint->waitUntil([&] { return joint->core().programmingPackets() >= 10; }, road::UpdateMs));
            ProgressDialog* dialog = progressDialog();
            QVERIFY(dialog && dialog->isVisible());
            QVERIFY(lock.last().at(0).toBool());
            dialog->findChild<QPushButton*>(QStringLiteral("pb_forceExit"))->click();
            QCOMPARE(lock.last().at(0).toBool(), false);
            const int sent = joint->core().programmingPackets();
            const int locks = lock.size();
            // Past the re-send interval: nothing more reached the device.
            QVERIFY(!joint->waitUntil([&] { return joint->core().programmingPackets() > sent; }, 6000));
            QCOMPARE(joint->core().programmingPackets(), sent);
            QCOMPARE(lock.size(), locks);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(user.seen.size(), 1);
        }
        joint.reset();
    }
};

QTEST_MAIN(TestFirmwareUpdateE2e)
#include "tst_firmwareupdatee2e.moc"
