/*
 * Qt Test cases for the updater widget's three tabs: device tree and panes, plugins and softwares.
 * Each test builds a widget with no device transports and wraps it in Form to reach its controls.
 * It then drives the widget through its public slots with connection and version notices,
 * catalogue documents, network replies and download events, and checks the rows, panes, buttons,
 * status line and emitted signals. A local catalogue server, started once in initTestCase and made
 * reachable again in init before every test and data row, answers the "Check for server updates"
 * requests. Language and WorkingFolder change process-wide state only while they live.
 */
#include "app/catalogue/NetworkCommunicator.h"
#include "app/catalogue/UpdaterInformationHandler.h"
#include "app/dialogs/ProgressDialog.h"
#include "app/main/MainWindow.h"
#include "app/updater/DeviceTypeRules.h"
#include "app/updater/DisplayTables.h"
#include "app/updater/VEKUpdaterWidget.h"
#include "firmware/core/FirmwareTypes.h"
#include "tests/support/CatalogueServer.h"
#include "tests/support/WidgetFixtures.h"
#include "tests/support/WidgetTestEnvironment.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTranslator>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <memory>
#include <utility>

using nsUpdater::DeviceIdentifier;

namespace {

// Path under the catalogue server's root where tests write the firmware catalogue, and the path
// appended to the web host when a request is built by hand; a sibling file with ".query" appended
// controls how the server answers it.
const QString FirmwareCataloguePath = QStringLiteral("downloads/.updates/firmwares/firmwares_admin.json");

// A firmware catalogue with one entry.
QByteArray firmwareCatalogue(int type, const QStringList& versions)
{
    // Builds {"Firmwares": marker, "<type>": entry}, where the entry's Version list is read by
    // position: first the motherboard version, then the channel version. For example
    // firmwareCatalogue(15, {"1.1", "1.3"}) makes the light source's available motherboard version
    // 1.1 and channel version 1.3.
    QJsonObject entry;
    entry.insert(QStringLiteral("Version"), QJsonArray::fromStringList(versions));
    entry.insert(QStringLiteral("URLS"), QJsonArray::fromStringList({ QStringLiteral("https://x/a.hex") }));
    entry.insert(QStringLiteral("Filters"), QJsonArray::fromStringList({ QStringLiteral("a*.hex") }));
    QJsonObject root;
    // The widget applies a document's firmware part only when this marker key is present;
    // documentWithSeveralMarkers shows that without it nothing is taken. Its value here is a
    // string, elsewhere the number 1.
    root.insert(QStringLiteral("Firmwares"), QStringLiteral("test"));
    root.insert(QString::number(type), entry);
    // Indented JSON bytes: tests either write them to the server as the file it serves or parse
    // them back with QJsonDocument::fromJson and hand them straight to onNetworkReplyReceived.
    return QJsonDocument(root).toJson();
}

// The program's French translation while it lives, as the language choice installs it.
class Language
{
public:
    // Only "fr" loads and installs the translator; any other language is counted as installed with
    // no translator, so the source texts, which are English, are shown.
    explicit Language(const QString& language)
    {
        // Installation counts only if both the load from the resource file and installTranslator
        // succeed; tests check installed() with QVERIFY before building a widget.
        if (language == QLatin1String("fr"))
            m_installed = m_french.load(QStringLiteral(":/Languages/MovraMaintenanceTool_fr_CA.qm"))
                          && QCoreApplication::installTranslator(&m_french);
        else
            m_installed = true;
    }
    // Removing the translator when the object ends keeps one French data row's translation from
    // reaching the next row or test.
    ~Language() { QCoreApplication::removeTranslator(&m_french); }
    bool installed() const { return m_installed; }

private:
    // QCoreApplication keeps only a pointer to an installed translator, so this member has to
    // outlive its installation; the destructor removes it first.
    QTranslator m_french;
    bool m_installed = false;
};

// The catalogue the program ships in scripts/.
QJsonDocument shippedCatalogue(const QString& name)
{
    // Reads the copy of a catalogue shipped in the scripts folder named by the build macro, not
    // the one the environment provides to the widget.
    QFile file(QStringLiteral(MOVRA_SCRIPTS_FOLDER) + QLatin1Char('/') + name);
    // A file that cannot be opened or parsed gives a null document, whose isObject() is false,
    // which the caller turns into a failure naming the file.
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
}

// A place-marker of QString::arg left in a text that is shown.
const QRegularExpression UnfilledMarker(QStringLiteral("%L?\\d"));

// Every text the page shows: labels, buttons, panes and tree rows.
QStringList shownTexts(QWidget* page)
{
    // Collects what a user can read on the page, for checks that no QString::arg marker is left
    // unfilled.
    QStringList texts;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        // isVisibleTo(page) counts only widgets that would show with the page, so hidden panes and
        // buttons do not add texts the user never sees.
        if (label->isVisibleTo(page))
            texts << label->text();
    }
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(page))
            texts << button->text();
    }
    for (QTextBrowser* pane : page->findChildren<QTextBrowser*>()) {
        if (pane->isVisibleTo(page))
            texts << pane->toPlainText();
    }
    // Tree rows are taken whether hidden or not, both columns: name or port text, and status.
    for (QTreeWidget* tree : page->findChildren<QTreeWidget*>()) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            texts << (*it)->text(0) << (*it)->text(1);
    }
    // The list may contain empty strings; the caller only filters it with a regular expression.
    return texts;
}

// Works in another folder while it lives, as the program started from there.
class WorkingFolder
{
public:
    // m_previous is declared before m_entered, so the current folder is captured by its
    // initializer before QDir::setCurrent runs in this one; reversing the members would record the
    // new folder as the old one.
    explicit WorkingFolder(const QString& folder)
        : m_entered(QDir::setCurrent(folder))
    {
    }
    // Restores the folder even when entering failed, which then changes nothing.
    ~WorkingFolder() { QDir::setCurrent(m_previous); }
    bool entered() const { return m_entered; }

private:
    QString m_previous = QDir::currentPath();
    bool m_entered;
};

// Counts the threads of this process from the entries of the Linux per-process task folder, one
// per thread; used to see the widget's worker thread appear and be joined.
int threadCount()
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return tasks.size();
}

} // namespace

// One widget per test, built on the stack, so each test starts from the widget's initial state;
// the environment and the server are shared by every test.
class TestUpdaterWidget : public QObject
{
    Q_OBJECT

private:
    // Set up in initTestCase; provides the scripts folder's catalogues to the program and file
    // paths for scratch folders.
    WidgetTestEnvironment m_environment;
    // Local server that answers the widget's catalogue and download requests; files written to it
    // stay served until overwritten or removed.
    CatalogueServer m_server;

    // Reports a device as connected with its type, name and uid, as the device layer would, and
    // without any versions.
    void connectDevice(VEKUpdaterWidget& widget, int type, const QString& name, const QString& uid)
    {
        widget.onDeviceConnectionStatusReceived(static_cast<DeviceIdentifier>(type), name, uid, true);
    }
    // A device of the type reported with its versions (motherboard, channel,
    // bootloader), as the firmware updater reports it.
    void reportDevice(VEKUpdaterWidget& widget, int type, const QString& name, const QString& uid,
                      const QStringList& versions)
    {
        // QStringList::value gives an empty string for a missing index, so a shorter list leaves
        // the later versions empty rather than failing.
        auto infos = QSharedPointer<nsUpdater::DeviceCommunicationInfo>::create();
        infos->deviceType = type;
        infos->motherboardVersion = versions.value(0);
        infos->channelVersion = versions.value(1);
        infos->bootloaderVersion = versions.value(2);
        infos->name = name;
        infos->uid = uid;
        // Unlike connectDevice this passes installed versions, which the widget stores in the
        // record matched by uid.
        widget.onDeviceVersionReceived(infos);
    }
    void removeDevice(VEKUpdaterWidget& widget, int type, const QString& uid)
    {
        // The name is empty on removal: the widget finds the device by type and uid.
        widget.onDeviceConnectionStatusReceived(static_cast<DeviceIdentifier>(type), QString(), uid, false);
    }
    // Asks the local server for the firmware catalogue and waits until the
    // type's first record holds the catalogue's first version.
    bool checkForUpdates(VEKUpdaterWidget& widget, int type, const QStringList& versions)
    {
        // Returns false at once if the server cannot store the file, so the caller's QVERIFY fails
        // instead of waiting for a catalogue that never comes.
        if (!m_server.writeFile(FirmwareCataloguePath, firmwareCatalogue(type, versions)))
            return false;
        // A temporary Form is enough: only the button is needed for the click.
        Form(&widget).check->click();
        // Polls every 20 ms for up to 10 s; success is the first record of the type holding
        // versions[0] as its available motherboard version, so an older catalogue already applied
        // does not count unless it held the same version.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            const QList<FirmwareInformation> list = widget.informationHandler()->getFirmwareInformationList(type);
            if (!list.isEmpty() && list.first().motherboardAvailableVersion == versions.value(0))
                return true;
            QTest::qWait(20);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        // Prepares the environment, then gives the program its three local catalogue copies, which
        // the fallback tests expect to find.
        QVERIFY(m_environment.setUp());
        QVERIFY(m_environment.provideScripts(QStringLiteral(MOVRA_SCRIPTS_FOLDER),
                                             { QStringLiteral("firmwares_admin.json"), QStringLiteral("softwares.json"),
                                               QStringLiteral("plugins.json") }));

        // Serves for the web host's name, so the widget's requests to that host reach this server.
        QVERIFY(m_server.start(QStringLiteral(MOVRA_HTTPS_SERVER), QUrl(MovraWebHost).host()));
    }

    // Runs before every test function and every data row, undoing setReachable(false) left by a
    // fallback test.
    void init() { m_server.setReachable(true); }

    void setUpState()
    {
        // noTransports() gives a widget with no device transport, so only the slots the test calls
        // change its state.
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        // Devices, Plugins and Softwares tabs, starting on Devices.
        QCOMPARE(widget.count(), 3);
        QCOMPARE(widget.currentIndex(), 0);
        // One top-level row per device type rule; the loop checks each starts disconnected with a
        // status role of 0 and an icon.
        QCOMPARE(form.tree->topLevelItemCount(), int(DeviceTypeRules::rows().size()));
        QStringList shown;
        QStringList names;
        for (int i = 0; i < form.tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = form.tree->topLevelItem(i);
            names.append(item->text(0));
            QCOMPARE(item->text(1), QStringLiteral("Not connected"));
            QCOMPARE(item->data(1, Qt::UserRole).toInt(), 0);
            QVERIFY(!item->icon(1).isNull());
            if (!item->isHidden())
                shown.append(item->text(0));
        }
        // The rows are ordered by their names as QStringList::sort orders them, so inserting a
        // type changes positions; tests reach rows by type through form.typeRow, not by index.
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(names, sorted);
        // Each type's row by its name.
        const QList<std::pair<int, QString>> typeNames {
            { 0, "Assisted Rotary Joint" },
            { 1, "KZR410" },
            { 2, "NXLT" },
            { 3, "Bootloader" },
            { 4, "Camera" },
            { 5, "Channel(s)" },
            { 6, "Console" },
            { 7, "EEPROM Memory Manager" },
            { 8, "Electrophysiology Console" },
            { 9, "Fiber Photometry Console" },
            { 10, "GQZ" },
            { 11, "GQZ2" },
            { 12, "GQZ3" },
            { 13, "GQZ3 KAVOR" },
            { 14, "IMU" },
            { 15, "Light Source" },
            { 16, "KAVOR" },
            { 17, "Motherboard" },
            { 18, "TV720" },
            { 19, "HKTR" },
            { 20, "USB3 Driver" },
            { 21, "Sarvanti" },
            { 22, "YLQSA Gen2" },
            { 23, "KOTW Gen3" },
            { 24, "Zuvo Basestation" },
            { 25, "Sarvanti Gen2" },
        };
        // The table must name every row, so adding a type rule without a row here fails the count.
        QCOMPARE(typeNames.size(), form.tree->topLevelItemCount());
        for (const auto& [type, name] : typeNames)
            QCOMPARE(form.typeRow(type)->text(0), name);
        // Six types start hidden; their rows are shown only by the item-status slots or by tests
        // that unhide them.
        QCOMPARE(shown.size(), int(DeviceTypeRules::rows().size()) - 6);
        for (int type : { 3, 5, 6, 7, 17, 20 })
            QVERIFY(form.typeRow(type)->isHidden());
        QCOMPARE(widget.connectedDeviceCount(), 0);
        // With nothing selected both update buttons are off and the status line says no check has
        // run.
        QVERIFY(!form.update->isEnabled());
        QVERIFY(!form.manual->isEnabled());
        QCOMPARE(form.status->text(), QStringLiteral("Update(s) not checked yet"));
        QVERIFY(form.boot->toPlainText().contains(QStringLiteral("Bootloader Version :")));
        QVERIFY(form.boot->toPlainText().contains(QStringLiteral("Installed: N/A")));
        QVERIFY(form.motherboard->toPlainText().contains(QStringLiteral("Available: N/A")));
        QVERIFY(form.description->toPlainText().contains(QStringLiteral("[No device selected]")));
        QVERIFY(form.description->openExternalLinks());
        QCOMPARE(widget.tabText(1), QStringLiteral("Plugins"));
        QCOMPARE(widget.tabText(2), QStringLiteral("Softwares"));
        // The plugin tree holds one row per entry of PluginNames, before any catalogue arrives.
        auto* plugins = widget.findChild<QTreeWidget*>(QStringLiteral("treeWidget_plugin"));
        QCOMPARE(plugins->topLevelItemCount(), PluginNames.size());
        auto* softwares = widget.findChild<QTextBrowser*>(QStringLiteral("textBrowser_softwareVersion"));
        QVERIFY(softwares->toPlainText().contains(QStringLiteral("Beta: N/A")));
    }

    void deviceRows_data()
    {
        // Columns: device type, reported name, uid, expected text of its device row, whether that
        // row carries a warning icon, and the connected-device counter after connecting.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<int>("counted");

        // The expected port is the last two hexadecimal digits of the uid's third group: 0103
        // gives 03, port 3; 0A1F gives 1F, port 31.
        QTest::newRow("light source") << 15 << "LightSource"
                                      << "04D8-F57E-0103-05"
                                      << "LightSource (Port #3)" << false << 1;
        QTest::newRow("hex port") << 1 << "KZR410"
                                  << "04D8-F57E-0A1F-02"
                                  << "KZR410 (Port #31)" << false << 1;
        // A uid with too few groups, or with digits that are not hexadecimal as in the next row,
        // gives port 0 and still makes a row.
        QTest::newRow("short uid") << 1 << "KZR410"
                                   << "04D8-F57E"
                                   << "KZR410 (Port #0)" << false << 1;
        QTest::newRow("no hex port") << 1 << "KZR410"
                                     << "04D8-F57E-01ZZ-05"
                                     << "KZR410 (Port #0)" << false << 1;
        // Under some types the row does not use the reported name: here the channel module's row
        // reads "FPGA".
        QTest::newRow("channels") << 5 << "Channels"
                                  << "04D8-F57E-0102-05"
                                  << "FPGA (Port #2)" << false << 1;
        QTest::newRow("gqz") << 10 << "GQZ"
                             << "04D8-F57E-0104-05"
                             << "FPGA (Port #4)" << false << 1;
        QTest::newRow("gqz2") << 11 << "GQZ2"
                              << "04D8-F57E-0104-05"
                              << "FPGA (Port #4)" << false << 1;
        // For type 12 a device reported as "Bootloader" gets the "FPGA" text and the warning icon;
        // reported with its own name it gets that name and no icon.
        QTest::newRow("gqz3 bootloader") << 12 << "Bootloader"
                                         << "04D8-F57E-0104-05"
                                         << "FPGA (Port #4)" << true << 1;
        QTest::newRow("gqz3 named") << 12 << "GQZ3"
                                    << "04D8-F57E-0104-05"
                                    << "GQZ3 (Port #4)" << false << 1;
        QTest::newRow("gqz3 kavor bootloader") << 13 << "Bootloader"
                                               << "04D8-F57E-0104-05"
                                               << "FPGA (Port #4)" << true << 1;
        QTest::newRow("gqz3 kavor named") << 13 << "GQZ3 KAVOR"
                                          << "04D8-F57E-0104-05"
                                          << "GQZ3 KAVOR (Port #4)" << false << 1;
        QTest::newRow("bootloader") << 3 << "Bootloader"
                                    << "04D8-F57E-0101-05"
                                    << "Bootloader (Port #1)" << true << 1;
        // Rows reported in a bootloader state get the warning icon in column 0, as in the rows for
        // type 3 and this one.
        QTest::newRow("fx3") << 20 << "Cypress FX3 USB"
                             << "04B4-00F3-0201-05"
                             << "Cypress FX3 USB (Port #1)" << true << 1;
        // This uid has no group the port is read from, and the row shows the bare name with no
        // port suffix.
        QTest::newRow("imu") << 14 << "IMU"
                             << "0403-6015-4142"
                             << "IMU" << false << 1;
        // Cameras get a row but are not counted among connected devices, so the counter stays 0.
        QTest::newRow("camera") << 4 << "DMK 33UX"
                                << "2A3B4C5D"
                                << "DMK 33UX (Port #0)" << false << 0;
    }

    void deviceRows()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, uid);
        QFETCH(QString, text);
        QFETCH(bool, warning);
        QFETCH(int, counted);

        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        connectDevice(widget, type, name, uid);
        QTreeWidgetItem* typeRow = form.typeRow(type);
        QCOMPARE(typeRow->childCount(), 1);
        QTreeWidgetItem* row = typeRow->child(0);
        QCOMPARE(row->text(0), text);
        // A device row holds -1 in column 0's user role, set apart from type rows, and 1 in column
        // 1's user role for its connected state.
        QCOMPARE(row->data(0, Qt::UserRole).toInt(), -1);
        QCOMPARE(row->text(1), QStringLiteral("Connected"));
        QCOMPARE(row->data(1, Qt::UserRole).toInt(), 1);
        // The icon test is the warning column, compared as a bool against the data row.
        QCOMPARE(!row->icon(0).isNull(), warning);
        QCOMPARE(typeRow->text(1), QStringLiteral("Connected"));
        // Connecting expands the type row so its new device row is visible.
        QVERIFY(typeRow->isExpanded());
        QCOMPARE(widget.connectedDeviceCount(), counted);
        // The type's first firmware record takes the device's uid, tying the row to its record.
        QCOMPARE(widget.informationHandler()->getFirmwareInformationList(type).first().uid, uid);

        // A second notice of the same device adds nothing.
        connectDevice(widget, type, name, uid);
        // Connection notices are keyed by uid, so a repeated notice neither adds a row nor moves
        // the counter.
        QCOMPARE(typeRow->childCount(), 1);
        QCOMPARE(widget.connectedDeviceCount(), counted);

        removeDevice(widget, type, uid);
        QCOMPARE(typeRow->childCount(), 0);
        QCOMPARE(typeRow->text(1), QStringLiteral("Not connected"));
        QCOMPARE(widget.connectedDeviceCount(), 0);
        // After the last device of a type leaves, the type's list still has a first record, with
        // its uid cleared, which later lookups rely on.
        QVERIFY(widget.informationHandler()->getFirmwareInformationList(type).first().uid.isEmpty());
    }

    void counterAndRemovals()
    {
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        const QString first = QStringLiteral("04D8-F57E-0101-05");
        const QString second = QStringLiteral("04D8-F57E-0102-06");
        connectDevice(widget, 15, QStringLiteral("LightSource"), first);
        connectDevice(widget, 15, QStringLiteral("LightSource"), second);
        connectDevice(widget, 4, QStringLiteral("Camera"), QStringLiteral("11223344"));
        // Two light sources count, the camera does not: 2.
        QCOMPARE(widget.connectedDeviceCount(), 2);
        QTreeWidgetItem* lights = form.typeRow(15);
        QCOMPARE(lights->childCount(), 2);

        // Unknown uids, an empty one included, change nothing at all.
        for (const QString& uid : { QStringLiteral("04D8-F57E-0109-09"), QString() }) {
            removeDevice(widget, 15, uid);
            QCOMPARE(lights->childCount(), 2);
            QCOMPARE(lights->text(1), QStringLiteral("Connected"));
            QCOMPARE(widget.connectedDeviceCount(), 2);
            const QList<FirmwareInformation> records = widget.informationHandler()->getFirmwareInformationList(15);
            QCOMPARE(records.size(), 2);
            QCOMPARE(records.at(0).uid, first);
            QCOMPARE(records.at(1).uid, second);
        }

        // The first goes: the second keeps its row, now at index 0, with its record.
        form.tree->setCurrentItem(lights->child(1));
        removeDevice(widget, 15, first);
        QCOMPARE(lights->childCount(), 1);
        // The remaining row is the second device, uid group 0102, hence port 2.
        QCOMPARE(lights->child(0)->text(0), QStringLiteral("LightSource (Port #2)"));
        // After a removal the type row reads "Not connected" even though a connected device row
        // remains under it; the child keeps its own status.
        QCOMPARE(lights->text(1), QStringLiteral("Not connected"));
        QCOMPARE(lights->child(0)->text(1), QStringLiteral("Connected"));
        QCOMPARE(widget.connectedDeviceCount(), 1);
        QCOMPARE(widget.informationHandler()->getFirmwareInformationList(15).first().uid, second);
        QVERIFY(form.tree->selectedItems().isEmpty());

        // Cameras never move the counter.
        removeDevice(widget, 4, QStringLiteral("11223344"));
        QCOMPARE(form.typeRow(4)->childCount(), 0);
        QCOMPARE(widget.connectedDeviceCount(), 1);

        // A device that comes back gets a new row at the end.
        connectDevice(widget, 15, QStringLiteral("LightSource"), first);
        QCOMPARE(lights->childCount(), 2);
        // Row and record are appended after the existing ones, so positions follow arrival, not
        // port: port 1 now sits at index 1.
        QCOMPARE(lights->child(1)->text(0), QStringLiteral("LightSource (Port #1)"));
        QCOMPARE(widget.informationHandler()->getFirmwareInformationList(15).at(1).uid, first);
        QCOMPARE(widget.connectedDeviceCount(), 2);
    }

    void deviceTypedAnewLeavesEveryRow()
    {
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        const QString uid = QStringLiteral("04D8-F57E-0101-05");
        const QString other = QStringLiteral("04D8-F57E-0102-05");
        // Two devices under type 17 and the same uid also under type 15: the counter reaches 3.
        connectDevice(widget, 17, QStringLiteral("Motherboard"), other);
        connectDevice(widget, 17, QStringLiteral("Motherboard"), uid);
        connectDevice(widget, 15, QStringLiteral("LightSource"), uid);
        QCOMPARE(widget.connectedDeviceCount(), 3);
        // Removing a uid through one type removes its row and record under every type: type 17
        // keeps only the other device's row and record, and the counter falls by two.
        removeDevice(widget, 15, uid);
        QCOMPARE(form.typeRow(15)->childCount(), 0);
        QCOMPARE(form.typeRow(17)->childCount(), 1);
        QCOMPARE(form.typeRow(17)->child(0)->text(0), QStringLiteral("Motherboard (Port #2)"));
        QCOMPARE(widget.informationHandler()->getFirmwareInformationList(17).size(), 1);
        QCOMPARE(widget.informationHandler()->getFirmwareInformationList(17).first().uid, other);
        QCOMPARE(widget.connectedDeviceCount(), 1);
    }

    void unknownTypeIsIgnored()
    {
        VEKUpdaterWidget widget(noTransports());
        // A type with no rule adds no row or record and leaves the counter at 0.
        connectDevice(widget, 255, QStringLiteral("Odd"), QStringLiteral("04D8-F57E-0101-05"));
        QCOMPARE(widget.connectedDeviceCount(), 0);
    }

    void installedVersionReports_data()
    {
        // rowShown: whether the type row is visible once its device reports versions. Types 20 and
        // 6 stay hidden, the others in this list are shown.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("rowShown");
        QTest::newRow("bootloader") << 3 << true;
        QTest::newRow("channels") << 5 << true;
        QTest::newRow("memory manager") << 7 << true;
        QTest::newRow("motherboard") << 17 << true;
        QTest::newRow("usb3 driver") << 20 << false;
        QTest::newRow("console") << 6 << false;
        QTest::newRow("light source") << 15 << true;
    }

    // A version report with no prior connection notice creates the device row and record by
    // itself.
    void installedVersionReports()
    {
        QFETCH(int, type);
        QFETCH(bool, rowShown);
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        QSignalSpy messages(&widget, &VEKUpdaterWidget::sendMessageToStatusBar);
        auto infos = QSharedPointer<nsUpdater::DeviceCommunicationInfo>::create();
        infos->deviceType = type;
        infos->motherboardVersion = QStringLiteral("1.2");
        infos->channelVersion = QStringLiteral("3.4");
        infos->bootloaderVersion = QStringLiteral("0.9");
        infos->name = QStringLiteral("Device");
        infos->uid = QStringLiteral("04D8-F57E-0101-05");
        widget.onDeviceVersionReceived(infos);
        // A second report for the same uid updates the record in place: one row, motherboard 1.3,
        // the other versions kept.
        infos->motherboardVersion = QStringLiteral("1.3");
        widget.onDeviceVersionReceived(infos);

        QTreeWidgetItem* row = form.typeRow(type);
        QCOMPARE(!row->isHidden(), rowShown);
        QCOMPARE(row->childCount(), 1);
        const FirmwareInformation record = widget.informationHandler()->getFirmwareInformationList(type).first();
        QCOMPARE(record.uid, infos->uid);
        QCOMPARE(record.motherboardInstalledVersion, QStringLiteral("1.3"));
        QCOMPARE(record.channelInstalledVersion, QStringLiteral("3.4"));
        QCOMPARE(record.bootloaderVersion, QStringLiteral("0.9"));
        // Each report sends one status-bar message, the last with a 1500 ms duration; the counter
        // counts the device once.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Movra device initialized"));
        QCOMPARE(messages.last().at(1).toInt(), 1500);
        QCOMPARE(widget.connectedDeviceCount(), 1);
    }

    void versionReportWithoutRowChangesNothing()
    {
        VEKUpdaterWidget widget(noTransports());
        QSignalSpy messages(&widget, &VEKUpdaterWidget::sendMessageToStatusBar);
        const QString uid = QStringLiteral("04D8-F57E-0101-05");
        connectDevice(widget, 15, QStringLiteral("LightSource"), uid);
        auto infos = QSharedPointer<nsUpdater::DeviceCommunicationInfo>::create();
        // Type 99 has no rule: the report reaches no row even though its uid is that of the
        // connected light source, whose record keeps "N/A".
        infos->deviceType = 99;
        infos->motherboardVersion = QStringLiteral("7.7");
        infos->name = QStringLiteral("Odd");
        infos->uid = uid;
        widget.onDeviceVersionReceived(infos);
        // A null pointer is ignored without a message.
        widget.onDeviceVersionReceived({});
        QCOMPARE(widget.informationHandler()->getFirmwareInformationList(15).first().motherboardInstalledVersion,
                 QStringLiteral("N/A"));
        QCOMPARE(messages.size(), 0);
        QCOMPARE(widget.connectedDeviceCount(), 1);
    }

    void itemStatusSlots_data()
    {
        // Each slot names a hidden type row; a false argument shows it, true hides it.
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("type");
        QTest::newRow("bootloader") << "onSetBootloaderItemStatusReceived" << 3;
        QTest::newRow("channels") << "onSetChannelsItemStatusReceived" << 5;
        QTest::newRow("memory manager") << "onSetMemoryManagerItemStatusReceived" << 7;
        QTest::newRow("motherboard") << "onSetMotherboardItemStatusReceived" << 17;
        QTest::newRow("usb3") << "onSetUSB3CommunicationItemStatusReceived" << 20;
    }

    void itemStatusSlots()
    {
        QFETCH(QString, slot);
        QFETCH(int, type);
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        QTreeWidgetItem* row = form.typeRow(type);
        QVERIFY(row->isHidden());
        // invokeMethod resolves the slot by name at run time and returns false if the widget has
        // none with that name and a bool argument, which fails the check.
        QVERIFY(QMetaObject::invokeMethod(&widget, slot.toLatin1().constData(), Q_ARG(bool, false)));
        QVERIFY(!row->isHidden());
        // Hidden again even with a device under it.
        connectDevice(widget, type, QStringLiteral("Device"), QStringLiteral("04D8-F57E-0101-05"));
        // Hiding keeps the device row under the type row; only visibility changes.
        QVERIFY(QMetaObject::invokeMethod(&widget, slot.toLatin1().constData(), Q_ARG(bool, true)));
        QVERIFY(row->isHidden());
        QCOMPARE(row->childCount(), 1);
        // No other type row moved.
        int hidden = 0;
        for (int i = 0; i < form.tree->topLevelItemCount(); ++i)
            hidden += form.tree->topLevelItem(i)->isHidden() ? 1 : 0;
        // The count of hidden rows equals the six hidden at setup, so the slot touched no other
        // row.
        QCOMPARE(hidden, 6);
    }

    void f7TogglesManualButton()
    {
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        // Visibility is only true for a shown window, so the widget is shown and exposed before F7
        // is pressed.
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QVERIFY(form.manual->isVisible());
        // F7 toggles the manual-update button's visibility; other keys leave it, and toggling does
        // not enable it.
        QTest::keyClick(&widget, Qt::Key_F7);
        QVERIFY(!form.manual->isVisible());
        QTest::keyClick(&widget, Qt::Key_A);
        QVERIFY(!form.manual->isVisible());
        QTest::keyClick(&widget, Qt::Key_F7);
        QVERIFY(form.manual->isVisible());
        QVERIFY(!form.manual->isEnabled());
    }

    void panes_data()
    {
        // Each row sets up one device, optionally a catalogue, selects a row, and checks which
        // panes show, the two buttons, the status line and texts in named panes.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("installed"); // motherboard, channel, bootloader
        QTest::addColumn<QStringList>("available"); // empty: no catalogue
        QTest::addColumn<bool>("checked");          // the catalogue came from "Check for server updates"
        QTest::addColumn<bool>("typeRow");          // select the type row, not the device row
        // Letters of the visible panes in Form::visiblePanes order: B bootloader, M motherboard, C
        // channel; empty when a type row is selected.
        QTest::addColumn<QString>("panes");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("status");    // empty: hidden
        QTest::addColumn<QStringList>("texts"); // pane texts expected, "B:", "M:", "C:", "D:" prefixed

        const QStringList none;
        const QString fresh = QStringLiteral("New version(s) available");
        const QString upToDate = QStringLiteral("Already up-to-date");
        const QString notChecked = QStringLiteral("Update(s) not checked yet");

        // Installed motherboard 1.0 against an available 1.1 turns the update button on and the
        // status to new versions; with the catalogue from the server check the manual button is on
        // too.
        QTest::newRow("light source newer")
            << 15 << "LightSource" << QStringList { "1.0", "1.0", "1.2" } << QStringList { "1.1", "1.0" } << true
            << false << "BMC" << true << true << fresh
            << QStringList { "M:Installed: 1.0", "M:Available: 1.1", "B:Installed: 1.2", "D:light-source driver" };
        // Installed and available both 1.1 for the motherboard and 1.0 for the channel: no update,
        // but the manual button stays on.
        QTest::newRow("light source up to date")
            << 15 << "LightSource" << QStringList { "1.1", "1.0", "1.2" } << QStringList { "1.1", "1.0" } << true
            << false << "BMC" << false << true << upToDate << QStringList { "M:Available: 1.1" };
        QTest::newRow("channel newer") << 15 << "LightSource" << QStringList { "1.1", "1.0", "1.2" }
                                       << QStringList { "1.1", "1.3" } << true << false << "BMC" << true << true
                                       << fresh << QStringList { "C:Available: 1.3" };
        // No catalogue: both buttons off and the status says no check has run.
        QTest::newRow("not checked") << 15 << "LightSource" << QStringList { "1.0", "1.0", "1.2" } << none << false
                                     << false << "BMC" << false << false << notChecked
                                     << QStringList { "M:Available: N/A" };
        // The same catalogue handed straight to the widget instead of fetched by the check: update
        // on, manual off.
        QTest::newRow("catalogue not asked for")
            << 15 << "LightSource" << QStringList { "1.0", "1.0", "1.2" } << QStringList { "1.1", "1.0" } << false
            << false << "BMC" << true << false << fresh << QStringList {};
        // Channel 1.5 with the light source's name: the deprecated check needs a particular device
        // name, so the usual description shows.
        QTest::newRow("light source not hktr4")
            << 15 << "LightSource" << QStringList { "1.0", "1.5", "1.2" } << QStringList { "1.1", "1.0" } << true
            << false << "BMC" << true << true << fresh << QStringList { "D:light-source driver" };
        // Type 19 with the name the check needs and channel 2.3, which begins with the type's
        // threshold digit 2: deprecation notice and link, both buttons off.
        QTest::newRow("hktr4 deprecated")
            << 19 << "HKTR4" << QStringList { "1.0", "2.3", "1.0" } << QStringList { "2.0" } << true << false << "M"
            << false << false << fresh << QStringList { "D:deprecated", "D:https://www.movrane.com" };
        QTest::newRow("hktr4 current") << 19 << "HKTR4" << QStringList { "1.0", "3.1", "1.0" } << QStringList { "2.0" }
                                       << true << false << "M" << true << true << fresh
                                       << QStringList { "D:pulse generator" };
        QTest::newRow("hktr8 channel 2") << 19 << "HKTR8" << QStringList { "1.0", "2.1", "1.0" }
                                         << QStringList { "2.0" } << true << false << "M" << true << true << fresh
                                         << QStringList { "D:pulse generator" };
        // A bootloader row with no catalogue reads up to date, shows only its pane, and offers
        // only manual update.
        QTest::newRow("bootloader") << 3 << "Bootloader" << QStringList { "N/A", "N/A", "1.3" } << none << false
                                    << false << "B" << false << true << upToDate
                                    << QStringList { "B:Installed: 1.3", "D:only update it manually" };
        QTest::newRow("usb3 unchecked") << 20 << "USB3 Communication" << QStringList { "N/A", "N/A", "N/A" } << none
                                        << false << false << "B" << false << false << upToDate
                                        << QStringList { "B:Available: N/A", "D:USB3 communication" };
        QTest::newRow("usb3 checked") << 20 << "USB3 Communication" << QStringList { "N/A", "N/A", "N/A" }
                                      << QStringList { "1.2" } << true << false << "B" << true << true << fresh
                                      << QStringList { "B:Available: 1.2" };
        // For type 21 the reported name picks the catalogue version: this name gets the second
        // version, 1.7, newer than the installed 1.5; the next row's name gets the first, 1.5,
        // equal.
        QTest::newRow("sarvanti disk") << 21 << "Sarvanti Disk" << QStringList { "1.5", "N/A", "N/A" }
                                       << QStringList { "1.5", "1.7" } << true << false << "M" << true << true << fresh
                                       << QStringList { "M:Available: 1.7", "D:alternative planes" };
        QTest::newRow("sarvanti") << 21 << "Sarvanti" << QStringList { "1.5", "N/A", "N/A" }
                                  << QStringList { "1.5", "1.7" } << true << false << "M" << false << true << upToDate
                                  << QStringList { "M:Available: 1.5" };
        QTest::newRow("ylqsa") << 22 << "YLQSA Gen2" << QStringList { "1.0", "N/A", "N/A" } << none << false << false
                               << "M" << false << true << notChecked << QStringList { "D:mini cube" };
        // For this type the motherboard pane carries a firmware heading in place of the
        // motherboard one.
        QTest::newRow("imu") << 14 << "IMU" << QStringList { "1.0", "N/A", "2.0" } << none << false << false << "BM"
                             << false << false << notChecked
                             << QStringList { "M:Firmware Version", "B:Installed: 2.0", "D:inertial sensor" };
        QTest::newRow("zuvo") << 24 << "Zuvo" << QStringList { "1.0", "N/A", "2.0" } << none << false << false << "BM"
                              << false << false << notChecked << QStringList { "M:Firmware Version", "D:base station" };
        QTest::newRow("gqz3") << 12 << "Bootloader" << QStringList { "1.0", "1.0", "N/A" }
                              << QStringList { "1.0", "1.1" } << true << false << "MC" << true << true << fresh
                              << QStringList { "D:third-generation" };
        QTest::newRow("tv720") << 18 << "TV720" << QStringList { "1.0", "N/A", "N/A" } << none << false << false << "M"
                               << false << false << notChecked
                               << QStringList { "D:TV720 console",
                                                "D:Connect only one port, USB3 or USB2, at a time." };
        QTest::newRow("electrophysiology")
            << 8 << "Console" << QStringList { "1.0", "1.0", "N/A" } << none << false << false << "MC" << false << false
            << notChecked << QStringList { "D:acquisition console" };
        QTest::newRow("motherboard") << 17 << "Motherboard" << QStringList { "1.0", "N/A", "0.9" }
                                     << QStringList { "1.1" } << false << false << "BM" << true << true << fresh
                                     << QStringList { "D:only have one motherboard", "B:Installed: 0.9" };
        QTest::newRow("channels") << 5 << "Channels" << QStringList { "N/A", "1.0", "0.9" } << none << false << false
                                  << "B" << false << false << notChecked
                                  << QStringList { "D:updating from channels", "D:N/A" };
        // A camera has no versions: only its information pane, with the update button on and the
        // manual one off.
        QTest::newRow("camera") << 4 << "Camera" << QStringList {} << none << false << false << "B" << true << false
                                << upToDate
                                << QStringList { "B:Camera Informations", "B:Serial Number: N/A", "D:camera vendor" };
        // Selecting the type row hides all three version panes and the status line, and shows the
        // type's description and product link.
        QTest::newRow("type row") << 15 << "LightSource" << QStringList { "1.0", "1.0", "1.2" }
                                  << QStringList { "1.1", "1.0" } << true << true << "" << false << false << ""
                                  << QStringList { "D:light-source driver", "D:products/light-source",
                                                   "M:Installed: N/A", "M:Available: 1.1" };
    }

    void panes()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, available);
        QFETCH(bool, checked);
        QFETCH(bool, typeRow);
        QFETCH(QString, panes);
        QFETCH(bool, update);
        QFETCH(bool, manual);
        QFETCH(QString, status);
        QFETCH(QStringList, texts);

        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        const QString uid = QStringLiteral("04D8-F57E-0101-05");
        connectDevice(widget, type, name, uid);
        // Versions are set only for rows that give three; the camera row gives none.
        if (installed.size() == 3)
            widget.informationHandler()->setDeviceVersions(
                nsFirmware::DeviceVersions { installed.at(0), installed.at(1), installed.at(2) }, uid);
        // checked fetches the catalogue through the server check; otherwise a non-empty list is
        // applied directly, and an empty one applies nothing.
        if (checked)
            QVERIFY(checkForUpdates(widget, type, available));
        else if (!available.isEmpty())
            widget.onNetworkReplyReceived(QJsonDocument::fromJson(firmwareCatalogue(type, available)));

        QTreeWidgetItem* row = typeRow ? form.typeRow(type) : form.typeRow(type)->child(0);
        form.tree->setCurrentItem(row);
        // Confirms the row was selectable, since a hidden row could not become current.
        QCOMPARE(form.tree->currentItem(), row);

        QCOMPARE(form.visiblePanes(), panes);
        QCOMPARE(form.update->isEnabled(), update);
        QCOMPARE(form.manual->isEnabled(), manual);
        // An empty expected status means the label is hidden.
        QCOMPARE(form.status->isHidden(), status.isEmpty());
        if (!status.isEmpty())
            QCOMPARE(form.status->text(), status);
        for (const QString& expected : texts) {
            // The prefix picks the pane; no prefix match falls to the description pane, which "D:"
            // texts use.
            const QTextBrowser* pane = expected.startsWith(QLatin1String("B:"))   ? form.boot
                                       : expected.startsWith(QLatin1String("M:")) ? form.motherboard
                                       : expected.startsWith(QLatin1String("C:")) ? form.channel
                                                                                  : form.description;
            const QString text = expected.mid(2);
            // The description pane is searched in its HTML too, so link addresses held in href
            // attributes are found, as with the product page in the type-row case.
            const QString shown = pane == form.description ? pane->toHtml() + pane->toPlainText() : pane->toPlainText();
            QVERIFY2(shown.contains(text), qPrintable(text + QStringLiteral(" not in ") + pane->toPlainText()));
        }
    }

    // The description pane of a device row: its type's description and the
    // link to the type's product page (empty: the site root; "-": no link).
    void descriptionPane_data()
    {
        // "-": no web host address at all in the description; empty: only the site root, no
        // product page.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("page");

        QTest::newRow("joint") << 0 << "HLX58"
                               << "assisted rotary joint follows"
                               << "assisted-rotary-joint";
        QTest::newRow("KZR410") << 1 << "KZR410"
                                << "fiber photometry system combines"
                                << "kzr410";
        QTest::newRow("NXLT") << 2 << "NXLT"
                              << "NXLT fiber photometry driver"
                              << "nxlt";
        QTest::newRow("camera") << 4 << "DMK"
                                << "behaviour camera records"
                                << "cameras";
        // This type has no description; an empty expected text matches any pane, so only the
        // absence of a link is tested.
        QTest::newRow("console") << 6 << "Console"
                                 << ""
                                 << "-";
        QTest::newRow("memory manager") << 7 << "EEPROM"
                                        << "EEPROM memory manager reads"
                                        << "";
        QTest::newRow("electrophysiology") << 8 << "EP Console"
                                           << "acquisition console records"
                                           << "electrophysiology-console";
        QTest::newRow("photometry console") << 9 << "FP Console"
                                            << "console drives the channel modules"
                                            << "fiber-photometry-console";
        QTest::newRow("GQZ") << 10 << "GQZ"
                             << "one-colour microscope driver"
                             << "gqz";
        QTest::newRow("GQZ2") << 11 << "GQZ2"
                              << "two-colour microscope driver"
                              << "gqz2";
        QTest::newRow("GQZ3") << 12 << "GQZ3"
                              << "third-generation microscope driver"
                              << "gqz3";
        QTest::newRow("GQZ3 KAVOR") << 13 << "GQZ3 KAVOR"
                                    << "third-generation microscope driver"
                                    << "gqz3";
        QTest::newRow("IMU") << 14 << "IMU"
                             << "inertial sensor module"
                             << "";
        QTest::newRow("light source") << 15 << "LightSource"
                                      << "light-source driver powers"
                                      << "light-source";
        QTest::newRow("KAVOR") << 16 << "KAVOR"
                               << "KAVOR light source delivers"
                               << "kavor";
        QTest::newRow("TV720") << 18 << "TV720"
                               << "TV720 console acquires"
                               << "tv720";
        QTest::newRow("HKTR") << 19 << "HKTR8"
                              << "pulse generator produces"
                              << "hktr";
        QTest::newRow("Sarvanti") << 21 << "Sarvanti"
                                  << "alternative planes"
                                  << "sarvanti";
        QTest::newRow("YLQSA") << 22 << "YLQSA Gen2"
                               << "YLQSA mini cube"
                               << "";
        QTest::newRow("KOTW") << 23 << "KOTW Gen3"
                              << "KOTW Gen3 fiber photometry driver"
                              << "kotw-gen3";
        QTest::newRow("Zuvo") << 24 << "Zuvo"
                              << "Zuvo base station"
                              << "";
        QTest::newRow("Sarvanti Gen2") << 25 << "Sarvanti Gen2"
                                       << "alternative planes"
                                       << "sarvanti";
    }

    void descriptionPane()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, page);

        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        connectDevice(widget, type, name, QStringLiteral("04D8-F57E-0101-05"));
        // The row is unhidden first, since several types start hidden and their device rows would
        // otherwise not be selectable.
        form.typeRow(type)->setHidden(false);
        form.tree->setCurrentItem(form.typeRow(type)->child(0));
        const QString shown = form.description->toPlainText();
        QVERIFY2(shown.contains(description), qPrintable(shown));
        // The product pages' common prefix; with an empty page the text must name the host but not
        // this prefix.
        const QString products = MovraWebHost + QStringLiteral("/collections/hardware/products/");
        if (page == QLatin1String("-")) {
            QVERIFY2(!shown.contains(MovraWebHost), qPrintable(shown));
        } else if (page.isEmpty()) {
            QVERIFY2(shown.contains(MovraWebHost), qPrintable(shown));
            QVERIFY2(!shown.contains(products), qPrintable(shown));
        } else {
            // The link's text is its address: the page is the whole address.
            const QRegularExpression link(QRegularExpression::escape(products + page) + QStringLiteral("(\\s|$)"));
            QVERIFY2(shown.contains(link), qPrintable(shown));
        }
    }

    // The deprecated-driver check of the types that have it: a device named
    // HKTR4 whose installed channel version begins with the type's threshold
    // digit gets the deprecated notice and no update; one digit off, or a
    // type without the check, the usual description.
    void deprecatedCheckByType_data()
    {
        // thresholds pairs each type having the check with its digit: the channel version
        // "<digit>.3" is deprecated, "<digit+1>.3" is not. Types 1 and 23 have no check, so both
        // of their rows expect the usual description.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("deprecated");

        const QList<std::pair<int, int>> thresholds { { 2, 2 }, { 8, 1 }, { 9, 1 }, { 15, 1 }, { 16, 1 }, { 19, 2 } };
        for (const auto& [type, digit] : thresholds) {
            QTest::addRow("type %d, channel %d", type, digit) << type << QStringLiteral("%1.3").arg(digit) << true;
            QTest::addRow("type %d, channel %d", type, digit + 1)
                << type << QStringLiteral("%1.3").arg(digit + 1) << false;
        }
        for (int type : { 1, 23 }) {
            QTest::addRow("type %d, channel 1", type) << type << "1.3" << false;
            QTest::addRow("type %d, channel 2", type) << type << "2.3" << false;
        }
    }

    void deprecatedCheckByType()
    {
        QFETCH(int, type);
        QFETCH(QString, channel);
        QFETCH(bool, deprecated);

        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        const QString uid = QStringLiteral("04D8-F57E-0101-05");
        // The device always gets the name the check looks for, so only the type and the channel
        // version vary between rows.
        connectDevice(widget, type, QStringLiteral("HKTR4"), uid);
        widget.informationHandler()->setDeviceVersions(
            nsFirmware::DeviceVersions { QStringLiteral("1.0"), channel, QStringLiteral("1.0") }, uid);
        // The catalogue offers 2.0 against the installed motherboard 1.0, which would enable the
        // update; a disabled button therefore comes from the deprecation alone.
        widget.onNetworkReplyReceived(QJsonDocument::fromJson(firmwareCatalogue(type, { QStringLiteral("2.0") })));
        form.tree->setCurrentItem(form.typeRow(type)->child(0));
        QCOMPARE(form.description->toPlainText().contains(QStringLiteral("deprecated")), deprecated);
        QCOMPARE(form.update->isEnabled(), !deprecated);
    }

    void selectionStartsFromTheTemplates()
    {
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        // Both devices' rows exist at once so the second selection follows the first on a widget
        // whose panes were already changed.
        connectDevice(widget, 14, QStringLiteral("IMU"), QStringLiteral("0403-6015-4142"));
        connectDevice(widget, 15, QStringLiteral("LightSource"), QStringLiteral("04D8-F57E-0101-05"));
        form.tree->setCurrentItem(form.typeRow(14)->child(0));
        QVERIFY(form.motherboard->toPlainText().contains(QStringLiteral("Firmware Version")));
        form.tree->setCurrentItem(form.typeRow(15)->child(0));
        // After the IMU's firmware heading, selecting the light source shows the motherboard
        // heading again and none of the IMU's description, so each selection rebuilds the panes
        // rather than editing the previous ones.
        QVERIFY(form.motherboard->toPlainText().contains(QStringLiteral("Motherboard Version")));
        QVERIFY(!form.description->toPlainText().contains(QStringLiteral("inertial")));
    }

    // The status line's rules and the panes' headings give the same answers
    // in every language; only the words differ.
    void statusAndHeadingsInBothLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        // Motherboard, channel, bootloader, as the firmware updater stores them.
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("available"); // empty: no catalogue
        QTest::addColumn<QString>("status");
        // Texts that must appear, with "B:" or "M:" choosing the pane; absent lists the same form
        // for texts that must not.
        QTest::addColumn<QStringList>("texts");  // "B:", "M:" prefixed: in that pane
        QTest::addColumn<QStringList>("absent"); // the same, not there

        // Expected words per language; English strings are the source texts, French ones the
        // translation's.
        struct Words
        {
            const char* language;
            QString upToDate, fresh, notChecked, camera, serial, firmware, available, bootloaderHeading,
                motherboardHeading;
        };
        const QList<Words> languages {
            { "en", "Already up-to-date", "New version(s) available", "Update(s) not checked yet",
              "Camera Informations Version :", "Serial Number: N/A", "Firmware Version :", "Available: N/A",
              "Bootloader Version", "Motherboard Version" },
            { "fr", QStringLiteral("Déjà à jour"), "Nouvelle version disponible",
              QStringLiteral("Mises à jour non vérifiées"), QStringLiteral("Informations de la caméra :"),
              QStringLiteral("Numéro de série: N/D"), "Version du micrologiciel :", "Disponible: N/D",
              QStringLiteral("Version d’amorçage"), QStringLiteral("Version carte mère") },
        };
        const QStringList none;
        for (const Words& w : languages) {
            // Motherboard 9.9 installed and 9.9 offered, channel never read ("N/A"): up to date,
            // so the unread channel does not count as older.
            QTest::addRow("%s, unread channel, same motherboard", w.language)
                << w.language << 1 << "KZR410" << QStringList { "9.9", "N/A", "N/A" } << QStringList { "9.9" }
                << w.upToDate << none << none;
            // 10.0 offered against 9.9 installed must read as new; compared as plain text "10.0"
            // sorts before "9.9", so the versions are compared part by part as numbers.
            QTest::addRow("%s, newer motherboard", w.language)
                << w.language << 1 << "KZR410" << QStringList { "9.9", "N/A", "N/A" } << QStringList { "10.0" }
                << w.fresh << none << none;
            QTest::addRow("%s, no catalogue", w.language)
                << w.language << 1 << "KZR410" << QStringList { "9.9", "N/A", "N/A" } << none << w.notChecked << none
                << none;
            // A camera's pane gives its information and serial number and no bootloader heading.
            QTest::addRow("%s, camera", w.language)
                << w.language << 4 << "DMK" << QStringList() << none << w.upToDate
                << QStringList { "B:" + w.camera, "B:" + w.serial } << QStringList { "B:" + w.bootloaderHeading };
            QTest::addRow("%s, IMU", w.language)
                << w.language << 14 << "IMU" << QStringList { "1.0", "N/A", "2.0" } << none << w.notChecked
                << QStringList { "M:" + w.firmware } << QStringList { "M:" + w.motherboardHeading };
            QTest::addRow("%s, base station", w.language)
                << w.language << 24 << "Zuvo" << QStringList { "1.0", "N/A", "2.0" } << none << w.notChecked
                << QStringList { "M:" + w.firmware } << QStringList { "M:" + w.motherboardHeading };
            // The USB3 driver reads up to date without a catalogue, with "N/A" as its available
            // version.
            QTest::addRow("%s, USB3 driver", w.language)
                << w.language << 20 << "USB3 Communication" << QStringList { "N/A", "N/A", "N/A" } << none << w.upToDate
                << QStringList { "B:" + w.available } << none;
        }
    }

    void statusAndHeadingsInBothLanguages()
    {
        QFETCH(QString, language);
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, available);
        QFETCH(QString, status);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, absent);

        // The translator is installed before the widget is built, so texts the widget sets at
        // construction are translated; declared first, it is also removed after the widget is
        // destroyed.
        const Language chosen(language);
        QVERIFY(chosen.installed());
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        const QString uid = QStringLiteral("04D8-F57E-0101-05");
        // With no versions the device is only connected, as a camera is; otherwise reported with
        // its versions.
        if (installed.isEmpty())
            connectDevice(widget, type, name, uid);
        else
            reportDevice(widget, type, name, uid, installed);
        if (!available.isEmpty())
            widget.onNetworkReplyReceived(QJsonDocument::fromJson(firmwareCatalogue(type, available)));
        // Types such as the USB3 driver start hidden; unhiding lets their device row be selected.
        form.typeRow(type)->setHidden(false);
        form.tree->setCurrentItem(form.typeRow(type)->child(0));

        QCOMPARE(form.status->text(), status);
        // Only the bootloader and motherboard panes are checked here; any prefix other than "B:"
        // means the motherboard pane.
        const auto paneOf = [&form](const QString& expected) {
            return expected.startsWith(QLatin1String("B:")) ? form.boot : form.motherboard;
        };
        for (const QString& expected : texts)
            QVERIFY2(paneOf(expected)->toPlainText().contains(expected.mid(2)),
                     qPrintable(expected.mid(2) + QStringLiteral(" not in ") + paneOf(expected)->toPlainText()));
        for (const QString& unexpected : absent)
            QVERIFY2(!paneOf(unexpected)->toPlainText().contains(unexpected.mid(2)),
                     qPrintable(unexpected.mid(2) + QStringLiteral(" in ") + paneOf(unexpected)->toPlainText()));
    }

    void engineNoticesAsBoxes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << "en"
                                 << "Wrong port detected"
                                 << "A Movra device has been found but the wrong port has been detected. Please "
                                    "change it to a USB3 port on your computer";
        QTest::newRow("French") << "fr"
                                << "Mauvais port détecté"
                                << "Un appareil Movra a été trouvé, mais le mauvais port a été détecté. Veuillez le "
                                   "brancher sur un port USB3 de votre ordinateur";
    }

    // What the firmware engine tells the user, the widget shows as a box.
    void engineNoticesAsBoxes()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const Language chosen(language);
        QVERIFY(chosen.installed());
        // A fake machine with a USB transport shared with the widget, so plugging a device reaches
        // the widget's firmware engine.
        auto machine = QSharedPointer<FakeMachine>::create(FakeMachine::Usb);
        VEKUpdaterWidget widget(machine);
        // Answers each message box with its OK button and records what it saw; onShown takes the
        // icon from the active modal box while it is open.
        DialogAnswerer user({ QStringLiteral("OK") });
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        user.onShown = [&icon](const DialogAnswerer::Seen&) {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                icon = box->icon();
        };
        // A third-generation microscope driver on a plain USB port.
        machine->plug(FakeDevice::onUsb(0x0EB9, 0x00F1, 8, QStringLiteral("Microscope"), QStringLiteral("SN-0001"), 4,
                                        CommType::USB));
        // Waits up to 10 s for a box with the expected text; exactly one box, with the expected
        // title, only an OK button and the warning icon.
        QVERIFY(waitForBox(user, { text }, 10000));
        QCOMPARE(user.seen.size(), 1);
        QCOMPARE(user.seen.first().title, title);
        QCOMPARE(user.seen.first().buttons, QStringList { QStringLiteral("OK") });
        QCOMPARE(icon, QMessageBox::Warning);
    }

    // What each tab shows for each of its rows, with the shipped catalogues
    // applied, a device of the type connected and its status messages, and
    // what a download shows in the progress dialog and its failure box, what
    // a camera's update button says with the camera alone, and what the
    // status bar and the catalogue notice say when the server fails: no
    // marker is left unfilled, in either language, and each of the latter
    // says what happened.
    void shownTextsHoldNoMarker_data()
    {
        // Each row sets one language, one tab, an identifier on that tab or -1 for a server event,
        // and an optional event.
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("tab"); // 0 Devices, 1 Plugins, 2 Softwares
        QTest::addColumn<int>("identifier");
        // "download": the row's download, from an address where nothing
        // answers; "refused download": from an http address; "download
        // answered 404": from the server, which answers 404; "no firmware
        // file": an update from the server whose address is a zip file; "unreachable",
        // "not a catalogue", "answered 404", "copies missing": a check for server updates
        // with the server out of reach, answering a web page, answering 404, or out of reach
        // with the program started from another folder.
        QTest::addColumn<QString>("event");

        // Rows per language: every device type but the console, every plugin and every software,
        // then download and server-failure events and the unusable firmware file.
        for (const char* language : { "en", "fr" }) {
            for (const DeviceTypeRules::Row& rule : DeviceTypeRules::rows()) {
                // The console type's row is never shown, nor its panes.
                if (rule.type != nsUpdater::Console)
                    QTest::addRow("%s, device type %d", language, rule.type)
                        << language << 0 << int(rule.type) << QString();
            }
            // PluginNames and SoftwareNames map identifiers to names; the identifier is what the
            // tab's rows hold in column 0's user role.
            for (auto it = PluginNames.cbegin(); it != PluginNames.cend(); ++it)
                QTest::addRow("%s, plugin %s", language, qPrintable(it.value()))
                    << language << 1 << int(it.key()) << QString();
            for (auto it = SoftwareNames.cbegin(); it != SoftwareNames.cend(); ++it)
                QTest::addRow("%s, software %s", language, qPrintable(it.value()))
                    << language << 2 << int(it.key()) << QString();
            QTest::addRow("%s, plugin download", language)
                << language << 1 << int(nsUpdater::OrvexAnalyzer) << QStringLiteral("download");
            QTest::addRow("%s, software download", language)
                << language << 2 << int(nsUpdater::MovraMemoryManager) << QStringLiteral("download");
            QTest::addRow("%s, plugin download refused", language)
                << language << 1 << int(nsUpdater::OrvexAnalyzer) << QStringLiteral("refused download");
            QTest::addRow("%s, plugin download answered 404", language)
                << language << 1 << int(nsUpdater::OrvexAnalyzer) << QStringLiteral("download answered 404");
            // Identifier -1 on tab 0 marks the rows that check for server updates instead of
            // selecting a device.
            for (const char* event : { "unreachable", "not a catalogue", "answered 404", "copies missing" })
                QTest::addRow("%s, server %s", language, event) << language << 0 << -1 << QString::fromLatin1(event);
            QTest::addRow("%s, firmware address of no firmware file", language)
                << language << 0 << int(nsUpdater::KZR410) << QStringLiteral("no firmware file");
        }
    }

    void shownTextsHoldNoMarker()
    {
        QFETCH(QString, language);
        QFETCH(int, tab);
        QFETCH(int, identifier);
        QFETCH(QString, event);

        const Language chosen(language);
        QVERIFY(chosen.installed());
        // Translates under the widget's context, so expected texts follow the language installed
        // for the row.
        const auto widgetText = [](const char* source) {
            return QCoreApplication::translate("VEKUpdaterWidget", source);
        };
        // Filling the marker with nothing leaves the text that comes before any network error, for
        // example "Network Error : " in English.
        const QString networkErrorPrefix = widgetText("Network Error : %1").arg(QString());
        // The server's answer, in the words of the catalogue client.
        const auto answered404 = [](const QString& file) {
            return QCoreApplication::translate("NetworkCommunicator", "The update server answered %1 %2 for %3")
                .arg(404)
                .arg(QStringLiteral("Not Found"), file);
        };
        const QString elsewhere = m_environment.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        // Only "copies missing" moves to a scratch folder; other rows enter the current folder, a
        // no-op, so every row holds the guard and restores the same folder.
        const WorkingFolder movedTo(event == QLatin1String("copies missing") ? elsewhere : QDir::currentPath());
        QVERIFY(movedTo.entered());

        VEKUpdaterWidget widget(noTransports());
        QSignalSpy messages(&widget, &VEKUpdaterWidget::sendMessageToStatusBar);
        QSignalSpy notices(&widget, &VEKUpdaterWidget::sendLocalCataloguesNotice);
        // Applies the three shipped catalogues first, so every row shows versions and texts from
        // real catalogues.
        for (const QString& name : { QStringLiteral("firmwares_admin.json"), QStringLiteral("softwares.json"),
                                     QStringLiteral("plugins.json") }) {
            const QJsonDocument catalogue = shippedCatalogue(name);
            QVERIFY2(catalogue.isObject(), qPrintable(name));
            widget.onNetworkReplyReceived(catalogue);
        }
        QStringList texts;
        DialogAnswerer user({ QStringLiteral("OK") });
        widget.setCurrentIndex(tab);
        // Server rows: the check fails in one of four ways and the local copies are expected to
        // stand in.
        if (tab == 0 && identifier < 0) {
            // The server fails a check for updates; the local copies stand in.
            m_server.setReachable(event != QLatin1String("unreachable") && event != QLatin1String("copies missing"));
            if (event == QLatin1String("not a catalogue"))
                QVERIFY(m_server.writeFile(FirmwareCataloguePath, "<html><body>Sign in to continue</body></html>"));
            // The server answers 404 for the catalogue while the row runs.
            const QString control = FirmwareCataloguePath + QStringLiteral(".query");
            // Removes the control file when the branch ends, whatever its outcome, so the 404
            // answer does not reach later rows; removing a file that was never written changes
            // nothing.
            const auto answerAgain = qScopeGuard([&] { QFile::remove(m_server.root() + QLatin1Char('/') + control); });
            if (event == QLatin1String("answered 404"))
                QVERIFY(m_server.writeFile(control, "status=404"));
            Form(&widget).check->click();
            // Waits up to 20 s for the local-catalogue notice, the last signal of a failed check.
            QVERIFY(SignalWait([&] { return !notices.isEmpty(); })
                        .on(&widget, &VEKUpdaterWidget::sendLocalCataloguesNotice)
                        .wait(20000));
            // Gives late messages time to arrive so the count of exactly one also rules out a
            // second message.
            QTest::qWait(300);
            QCOMPARE(messages.size(), 1);
            const QString message = messages.first().at(0).toString();
            const QString notice = notices.last().at(0).toString();
            texts << notice;
            if (event == QLatin1String("answered 404")) {
                // The server's answer, which names the status and the file.
                QCOMPARE(message, answered404(QStringLiteral("firmwares_admin.json")));
                QCOMPARE(notice, widgetText("The update server's answer was not a catalogue: the versions shown are "
                                            "those of the program's local copies of the catalogues."));
            } else if (event == QLatin1String("not a catalogue")) {
                // An answer, no network error.
                QVERIFY2(!message.startsWith(networkErrorPrefix), qPrintable(message));
                QCOMPARE(notice, widgetText("The update server's answer was not a catalogue: the versions shown are "
                                            "those of the program's local copies of the catalogues."));
            } else {
                QVERIFY2(message.startsWith(networkErrorPrefix), qPrintable(message));
                QCOMPARE(notice, event == QLatin1String("unreachable")
                                     ? widgetText("The update server could not be reached: the versions shown are "
                                                  "those of the program's local copies of the catalogues.")
                                     : NetworkCommunicator::missingLocalCataloguesText(
                                         NetworkCommunicator::localCatalogueNames()));
                // The notice names the scratch folder only when the program was started from there
                // and found no copies.
                QVERIFY2(notice.contains(QDir::toNativeSeparators(elsewhere))
                             == (event != QLatin1String("unreachable")),
                         qPrintable(notice));
            }
        } else if (tab == 0) {
            Form form(&widget);
            const QString uid = QStringLiteral("04D8-F57E-0101-05");
            // Each device is reported under the type's display name, the name its rows and texts
            // are built for.
            const QString name = DeviceTypeRules::displayName(identifier);
            // A camera has no versions and is only connected; other types report motherboard 1.0,
            // channel 1.0, bootloader 2.0.
            if (identifier == nsUpdater::Camera)
                connectDevice(widget, identifier, name, uid);
            else
                reportDevice(widget, identifier, name, uid, { "1.0", "1.0", "2.0" });
            // Unhides the type row so even the hidden types' device rows and panes are shown.
            form.typeRow(identifier)->setHidden(false);
            form.tree->setCurrentItem(form.typeRow(identifier)->child(0));
            if (identifier == nsUpdater::Camera) {
                // The camera alone: its row reads connected, and its update
                // button says that no instrument to update is connected, and
                // where the camera's drivers are.
                QCOMPARE(widget.connectedDeviceCount(), 0);
                QVERIFY(form.update->isEnabled());
                form.update->click();
                QCOMPARE(user.seen.size(), 1);
                for (const DialogAnswerer::Seen& box : user.seen)
                    texts << box.title << box.text << box.informative << box.buttons;
                QCOMPARE(user.seen.first().text,
                         widgetText("<b>No instrument that this program updates is connected.</b>"));
                QVERIFY2(user.seen.first().informative.contains(QStringLiteral("/support/downloads-for-windows/")),
                         qPrintable(user.seen.first().informative));
                // The pane says what the button does for a camera.
                QVERIFY2(form.description->toPlainText().contains(form.update->text()),
                         qPrintable(form.description->toPlainText()));
            }
            // An update whose only address ends in a zip file: the widget refuses it with a box
            // naming the file.
            if (event == QLatin1String("no firmware file")) {
                const QJsonObject entry { { QStringLiteral("Version"), QJsonArray { QStringLiteral("9.9") } },
                                          { QStringLiteral("URLS"),
                                            QJsonArray { QStringLiteral("https://127.0.0.1:9/fw/Firmware.zip") } } };
                // A firmware document for this type only, with version 9.9 so an update is
                // offered.
                widget.onNetworkReplyReceived(QJsonDocument(
                    QJsonObject { { QStringLiteral("Firmwares"), 1 }, { QString::number(identifier), entry } }));
                // Reselecting makes the widget read the new catalogue for the row before the
                // update is started.
                form.tree->setCurrentItem(form.typeRow(identifier)->child(0));
                widget.onUpdateDeviceClicked();
                QCOMPARE(user.seen.size(), 1);
                for (const DialogAnswerer::Seen& box : user.seen)
                    texts << box.title << box.text << box.informative << box.buttons;
                QCOMPARE(user.seen.first().text,
                         widgetText("<b>The update server's file cannot be used for programming [%1].</b>")
                             .arg(QStringLiteral("Firmware.zip")));
            }
        } else {
            // Selects the row holding the identifier; rows of other identifiers are passed over.
            auto* tree = widget.currentWidget()->findChild<QTreeWidget*>();
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == identifier)
                    tree->setCurrentItem(tree->topLevelItem(i));
            }
            if (!event.isEmpty()) {
                // One address on this machine, where nothing answers, or
                // that is refused.
                const QString name = tab == 1 ? PluginNames.value(nsUpdater::PluginIdentifier(identifier))
                                              : SoftwareNames.value(nsUpdater::SoftwareIdentifier(identifier));
                const QString file = tab == 1 ? QStringLiteral("Plugin.dll") : QStringLiteral("Setup.exe");
                const QString scheme =
                    event == QLatin1String("refused download") ? QStringLiteral("http") : QStringLiteral("https");
                // The 404 case asks the local server through the web host, with a query it answers
                // with 404; the others use a local address on port 9.
                const QString address =
                    event == QLatin1String("download answered 404")
                        ? MovraWebHost + QStringLiteral("/files/") + file + QStringLiteral("?status=404")
                        : scheme + QStringLiteral("://127.0.0.1:9/files/") + file;
                const QJsonObject entry { { QStringLiteral("Name"), name },
                                          { QStringLiteral("Version"), QStringLiteral("99.0") },
                                          { QStringLiteral("URLS"), QJsonArray { address } } };
                // Version 99.0 is above any installed version, so the tab's update button is
                // enabled.
                widget.onNetworkReplyReceived(QJsonDocument(QJsonObject {
                    { tab == 1 ? QStringLiteral("Plugins") : QStringLiteral("Softwares"), 1 }, { name, entry } }));
                auto* update = widget.currentWidget()->findChild<QPushButton*>(
                    tab == 1 ? QStringLiteral("pb_updatePlugin") : QStringLiteral("pb_updateSoftware"));
                QVERIFY(update->isEnabled());
                update->click();
                // The progress dialog's texts are collected while the download runs, before the
                // failure box closes it.
                texts << shownTexts(progressDialog());
                // Waits up to 20 s for the failure box, then keeps every box's texts for the
                // marker check.
                QVERIFY(waitForBox(user, { widgetText("<b>The download failed.</b>") }, 20000));
                for (const DialogAnswerer::Seen& box : user.seen)
                    texts << box.title << box.text << box.informative << box.buttons;
                // Refused, or answered with an error status, the download had
                // no network error.
                QTRY_VERIFY(!messages.isEmpty());
                const QString message = messages.last().at(0).toString();
                // Only the unanswered download gives a network error; the refused and 404
                // downloads give messages without that prefix.
                QVERIFY2(message.startsWith(networkErrorPrefix) == (event == QLatin1String("download")),
                         qPrintable(message));
                if (event == QLatin1String("download answered 404")) {
                    QCOMPARE(message, answered404(file));
                    QVERIFY2(user.seen.last().informative.contains(answered404(file)),
                             qPrintable(user.seen.last().informative));
                }
            }
        }
        // Adds the page's texts and every status message, whatever branch ran.
        texts << shownTexts(widget.currentWidget());
        for (const QList<QVariant>& message : messages)
            texts << message.at(0).toString();
        // More than ten texts guards against a page that shows almost nothing passing the marker
        // check.
        QVERIFY(texts.size() > 10);
        // Any text still holding a marker such as "%1" or "%L2" fails the row, and the failure
        // lists them.
        const QStringList unfilled = texts.filter(UnfilledMarker);
        QVERIFY2(unfilled.isEmpty(), qPrintable(unfilled.join(QLatin1Char('\n'))));
    }

    void catalogueTextsStayText()
    {
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        const QString uid = QStringLiteral("04D8-F57E-0101-05");
        connectDevice(widget, 15, QStringLiteral("LightSource"), uid);
        // Versions holding markup and markers: they must be shown as written, not rendered as HTML
        // nor filled by arg.
        widget.onNetworkReplyReceived(
            QJsonDocument::fromJson(firmwareCatalogue(15, { QStringLiteral("<b>1.%2</b>"), QStringLiteral("%1") })));
        form.tree->setCurrentItem(form.typeRow(15)->child(0));
        // The motherboard pane shows the first version literally; the channel pane shows "%1"
        // unfilled.
        QVERIFY2(form.motherboard->toPlainText().contains(QStringLiteral("Available: <b>1.%2</b>")),
                 qPrintable(form.motherboard->toPlainText()));
        QVERIFY(form.channel->toPlainText().contains(QStringLiteral("Available: %1")));
    }

    void rowWithoutRecordDisablesUpdates()
    {
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        const QString uid = QStringLiteral("04D8-F57E-0101-05");
        connectDevice(widget, 22, QStringLiteral("YLQSA Gen2"), uid);
        connectDevice(widget, 22, QStringLiteral("YLQSA Gen2"), QStringLiteral("04D8-F57E-0102-05"));
        // Removes the second device's record while its row stays, so the row points to no record.
        widget.informationHandler()->removeFirmwareInformation(QStringLiteral("04D8-F57E-0102-05"));
        form.tree->setCurrentItem(form.typeRow(22)->child(1));
        // A row with no record offers neither update and shows "N/A" for the installed version.
        QVERIFY(!form.update->isEnabled());
        QVERIFY(!form.manual->isEnabled());
        QVERIFY(form.motherboard->toPlainText().contains(QStringLiteral("Installed: N/A")));
        // Clearing the current row runs nothing.
        form.tree->setCurrentItem(nullptr);
    }

    void catalogueFromServerRefreshesSelection()
    {
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        const QString uid = QStringLiteral("04D8-F57E-0101-05");
        connectDevice(widget, 1, QStringLiteral("KZR410"), uid);
        widget.informationHandler()->setDeviceVersions(
            nsFirmware::DeviceVersions { QStringLiteral("1.0"), QStringLiteral("N/A"), QStringLiteral("1.0") }, uid);
        form.tree->setCurrentItem(form.typeRow(1)->child(0));
        // Before the check the selected row has no catalogue: no update and the not-checked
        // status.
        QVERIFY(!form.update->isEnabled());
        QCOMPARE(form.status->text(), QStringLiteral("Update(s) not checked yet"));

        // Snapshot of the server's tunnel requests so only those made by this check are compared.
        const QStringList before = m_server.tunnelRequests();
        QVERIFY(m_server.writeFile(FirmwareCataloguePath, firmwareCatalogue(1, { QStringLiteral("1.3") })));
        form.check->click();
        // The panes and buttons of the row selected before the check change when the check's
        // catalogue arrives, with no reselection.
        QTRY_VERIFY_WITH_TIMEOUT(form.update->isEnabled(), 10000);
        QCOMPARE(form.status->text(), QStringLiteral("New version(s) available"));
        QVERIFY(form.manual->isEnabled());
        QVERIFY(form.motherboard->toPlainText().contains(QStringLiteral("Available: 1.3")));
        const QStringList requests = m_server.tunnelRequests().mid(before.size());
        // The check made exactly one new tunnel request, to the web host on port 443.
        QCOMPARE(requests, QStringList { QUrl(MovraWebHost).host() + QStringLiteral(":443") });
    }

    void catalogueWithoutSelectionLeavesPanes()
    {
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        // With nothing selected, applying a catalogue updates the record but leaves the
        // description pane exactly as it was.
        const QString description = form.description->toHtml();
        widget.onNetworkReplyReceived(QJsonDocument::fromJson(firmwareCatalogue(1, { QStringLiteral("1.3") })));
        QCOMPARE(widget.informationHandler()->getFirmwareInformationList(1).first().motherboardAvailableVersion,
                 QStringLiteral("1.3"));
        QCOMPARE(form.description->toHtml(), description);
    }

    void documentWithSeveralMarkers()
    {
        VEKUpdaterWidget widget(noTransports());
        // One document carrying the firmware, software and plugin markers: each part is applied
        // from the same reply.
        QJsonObject root = QJsonDocument::fromJson(firmwareCatalogue(1, { QStringLiteral("1.3") })).object();
        root.insert(QStringLiteral("Softwares"), 1);
        root.insert(QStringLiteral("Plugins"), 1);
        root.insert(SoftwareNames.value(nsUpdater::MovraTessaly),
                    QJsonObject { { QStringLiteral("Name"), SoftwareNames.value(nsUpdater::MovraTessaly) },
                                  { QStringLiteral("Version"), QStringLiteral("5.3") } });
        root.insert(PluginNames.value(nsUpdater::OrvexAnalyzer),
                    QJsonObject { { QStringLiteral("Name"), PluginNames.value(nsUpdater::OrvexAnalyzer) },
                                  { QStringLiteral("Version"), QStringLiteral("2.4") } });
        // An entry for type 17 with an address but no version; the other parts are still applied.
        root.insert(QStringLiteral("17"),
                    QJsonObject { { QStringLiteral("URLS"), QJsonArray { QStringLiteral("https://x/ls.hex") } } });
        widget.onNetworkReplyReceived(QJsonDocument(root));
        const auto model = widget.informationHandler();
        QCOMPARE(model->getFirmwareInformationList(1).first().motherboardAvailableVersion, QStringLiteral("1.3"));
        QCOMPARE(model->getSoftwareInformation(nsUpdater::MovraTessaly).stableVersion, QStringLiteral("5.3"));
        QCOMPARE(model->getPluginInformation(nsUpdater::OrvexAnalyzer).availableVersion, QStringLiteral("2.4"));

        // No marker: nothing is applied.
        VEKUpdaterWidget other(noTransports());
        // With the three markers gone, the same entries change nothing: versions stay "N/A".
        root.remove(QStringLiteral("Firmwares"));
        root.remove(QStringLiteral("Softwares"));
        root.remove(QStringLiteral("Plugins"));
        other.onNetworkReplyReceived(QJsonDocument(root));
        QCOMPARE(other.informationHandler()->getFirmwareInformationList(1).first().motherboardAvailableVersion,
                 QStringLiteral("N/A"));
        QCOMPARE(other.informationHandler()->getSoftwareInformation(nsUpdater::MovraTessaly).stableVersion,
                 QStringLiteral("N/A"));
    }

    void unreachableServerFallsBackToLocalCatalogues_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("notice");
        QTest::newRow("en") << "en"
                            << "The update server could not be reached: the versions shown are those of the "
                               "program's local copies of the catalogues.";
        QTest::newRow("fr") << "fr"
                            << QStringLiteral("Le serveur de mises à jour est injoignable : les versions affichées "
                                              "sont celles des copies locales des catalogues du programme.");
    }

    void unreachableServerFallsBackToLocalCatalogues()
    {
        QFETCH(QString, language);
        QFETCH(QString, notice);
        const Language chosen(language);
        QVERIFY(chosen.installed());
        // Set before the widget is built, so its first check already fails.
        m_server.setReachable(false);
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        QSignalSpy messages(&widget, &VEKUpdaterWidget::sendMessageToStatusBar);
        QSignalSpy notices(&widget, &VEKUpdaterWidget::sendLocalCataloguesNotice);
        const QString uid = QStringLiteral("04D8-F57E-0101-05");
        connectDevice(widget, 1, QStringLiteral("KZR410"), uid);
        widget.informationHandler()->setDeviceVersions(
            nsFirmware::DeviceVersions { QStringLiteral("1.0"), QStringLiteral("N/A"), QStringLiteral("1.0") }, uid);
        form.tree->setCurrentItem(form.typeRow(1)->child(0));
        // The check fails and the program's local copies are applied instead; the firmware copy
        // offers 1.4 against the installed 1.0, which enables the update.
        form.check->click();
        // The copy in scripts/ offers 1.4, and the software and plugin copies come too.
        QTRY_VERIFY_WITH_TIMEOUT(form.update->isEnabled(), 10000);
        QVERIFY(form.motherboard->toPlainText().contains(QStringLiteral(": 1.4")));
        QTRY_VERIFY(widget.informationHandler()->getSoftwareInformation(nsUpdater::MovraTessaly).stableVersion
                    != QStringLiteral("N/A"));
        QVERIFY(!messages.isEmpty());
        // A failed check's first status message lasts 5000 ms.
        QCOMPARE(messages.first().at(1).toInt(), 5000);
        // A notice then says where the versions come from, apart from the
        // status bar's passing messages.
        QVERIFY(SignalWait([&] { return !notices.isEmpty(); })
                    .on(&widget, &VEKUpdaterWidget::sendLocalCataloguesNotice)
                    .wait(10000));
        // One notice for the fallback, and no status message repeats its text.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().at(0).toString(), notice);
        for (const QList<QVariant>& message : messages)
            QVERIFY(message.at(0).toString() != notice);

        // The server answers again: the notice stays while a tab still shows
        // a local copy, and goes with the last of them.
        m_server.setReachable(true);
        // The firmware catalogue now comes from the server, yet the notice stays because the
        // software and plugin tabs still show local copies.
        QVERIFY(checkForUpdates(widget, 1, { QStringLiteral("1.5") }));
        const QJsonObject software { { QStringLiteral("Name"), SoftwareNames.value(nsUpdater::MovraTessaly) },
                                     { QStringLiteral("Version"), QStringLiteral("9.1") } };
        QVERIFY(
            m_server.writeFile(QStringLiteral("downloads/.updates/softwares/softwares.json"),
                               QJsonDocument(QJsonObject { { QStringLiteral("Softwares"), 1 },
                                                           { SoftwareNames.value(nsUpdater::MovraTessaly), software } })
                                   .toJson()));
        // The software tab's own check replaces its local copy with 9.1; the notice still stays
        // because of the plugins.
        widget.findChild<QPushButton*>(QStringLiteral("pb_checkUpdateSoftware"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            widget.informationHandler()->getSoftwareInformation(nsUpdater::MovraTessaly).stableVersion,
            QStringLiteral("9.1"), 10000);
        QCOMPARE(notices.size(), 1);
        const QJsonObject plugin { { QStringLiteral("Name"), PluginNames.value(nsUpdater::OrvexAnalyzer) },
                                   { QStringLiteral("Version"), QStringLiteral("9.2") } };
        QVERIFY(
            m_server.writeFile(QStringLiteral("downloads/.updates/plugins/plugins.json"),
                               QJsonDocument(QJsonObject { { QStringLiteral("Plugins"), 1 },
                                                           { PluginNames.value(nsUpdater::OrvexAnalyzer), plugin } })
                                   .toJson()));
        widget.findChild<QPushButton*>(QStringLiteral("pb_checkUpdatePlugin"))->click();
        // Once the plugin tab also has the server's catalogue a second notice arrives, empty,
        // which clears the first.
        QVERIFY(SignalWait([&] { return notices.size() == 2; })
                    .on(&widget, &VEKUpdaterWidget::sendLocalCataloguesNotice)
                    .wait(10000));
        QCOMPARE(notices.last().at(0).toString(), QString());
        QCOMPARE(widget.informationHandler()->getPluginInformation(nsUpdater::OrvexAnalyzer).availableVersion,
                 QStringLiteral("9.2"));
    }

    // A proxy's or a portal's page where the catalogue was expected: the
    // message says that the answer could not be read, without calling it a
    // network error, and the local copies stand in with a notice that says
    // the answer was not a catalogue.
    void unreadableAnswerFallsBackToLocalCatalogues_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("notice");
        // The server address as the error message shows it, filled into both expected texts.
        const QString address = QUrl(MovraWebHost + QLatin1Char('/') + FirmwareCataloguePath).toDisplayString();
        QTest::newRow("en, web page") << "en" << QByteArray("<html><body>Sign in to continue</body></html>")
                                      << QStringLiteral("The update server's answer could not be read: %1 did not "
                                                        "return a catalogue")
                                             .arg(address)
                                      << "The update server's answer was not a catalogue: the versions shown are those "
                                         "of the program's local copies of the catalogues.";
        // A reply cut off in the middle of the JSON counts as unreadable in the same way as a web
        // page.
        QTest::newRow("fr, cut off") << "fr" << QByteArray("{\"Firmwares\": \"x\", \"1\": {\"Version\": [\"9.")
                                     << QStringLiteral("La réponse du serveur de mises à jour n'a pas pu être lue : %1 "
                                                       "n'a pas renvoyé de catalogue")
                                            .arg(address)
                                     << QStringLiteral(
                                            "La réponse du serveur de mises à jour n'était pas un catalogue : "
                                            "les versions affichées sont celles des copies locales des "
                                            "catalogues du programme.");
    }

    void unreadableAnswerFallsBackToLocalCatalogues()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, notice);
        const Language chosen(language);
        QVERIFY(chosen.installed());
        // The unreadable body is written before the widget is built and its check is clicked.
        QVERIFY(m_server.writeFile(FirmwareCataloguePath, body));
        VEKUpdaterWidget widget(noTransports());
        QSignalSpy messages(&widget, &VEKUpdaterWidget::sendMessageToStatusBar);
        QSignalSpy notices(&widget, &VEKUpdaterWidget::sendLocalCataloguesNotice);
        Form(&widget).check->click();
        QVERIFY(SignalWait([&] { return !notices.isEmpty(); })
                    .on(&widget, &VEKUpdaterWidget::sendLocalCataloguesNotice)
                    .wait(10000));
        QCOMPARE(notices.last().at(0).toString(), notice);
        // The first status message reads as the answer not being a catalogue, and the firmware
        // copy's 1.4 stands in.
        QCOMPARE(messages.first().at(0).toString(), error);
        // The copy in scripts/ offers 1.4.
        QCOMPARE(widget.informationHandler()->getFirmwareInformationList(1).first().motherboardAvailableVersion,
                 QStringLiteral("1.4"));
    }

    // Started from another folder than its own, with the server out of
    // reach: the notice says which local copies were not found and where
    // they were looked for, whole, and keeps saying it, whatever the status
    // bar says, until the server has given those catalogues; no network
    // error names a local file.
    void missingLocalCataloguesAreNamed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message"); // %1: the folder looked in
        QTest::newRow("en") << "en"
                            << "The local copies of the catalogues were not found (looked for firmwares_admin.json, "
                               "softwares.json, plugins.json in %1): the versions they give cannot be shown.";
        QTest::newRow("fr") << "fr"
                            << QStringLiteral("Les copies locales des catalogues sont introuvables (recherche de "
                                              "firmwares_admin.json, softwares.json, plugins.json dans %1) : leurs "
                                              "versions ne peuvent pas être affichées.");
    }

    void missingLocalCataloguesAreNamed()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        const Language chosen(language);
        QVERIFY(chosen.installed());
        const QString elsewhere = m_environment.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        // Started from the scratch folder, the program looks for its copies in that folder's
        // scripts subfolder, which does not exist.
        const WorkingFolder movedTo(elsewhere);
        QVERIFY(movedTo.entered());
        m_server.setReachable(false);

        VEKUpdaterWidget widget(noTransports());
        QSignalSpy messages(&widget, &VEKUpdaterWidget::sendMessageToStatusBar);
        QSignalSpy notices(&widget, &VEKUpdaterWidget::sendLocalCataloguesNotice);
        Form form(&widget);
        form.check->click();
        // The notice names the folder looked in, native separators included, in place of %1.
        const QString expected = message.arg(QDir::toNativeSeparators(elsewhere + QStringLiteral("/scripts")));
        QVERIFY(SignalWait([&] { return !notices.isEmpty(); })
                    .on(&widget, &VEKUpdaterWidget::sendLocalCataloguesNotice)
                    .wait(10000));
        QCOMPARE(notices.last().at(0).toString(), expected);
        QTest::qWait(300);
        // One network error for the server, in the status bar; the missing
        // copies are said in the notice only.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(!messages.first().at(0).toString().contains(elsewhere), qPrintable(messages.first().at(0).toString()));
        QCOMPARE(notices.size(), 1);
        // No local copy was found, so the firmware record keeps "N/A".
        QCOMPARE(widget.informationHandler()->getFirmwareInformationList(1).first().motherboardAvailableVersion,
                 QStringLiteral("N/A"));

        // The next check fails as well: a new network error, and the notice stays.
        form.check->click();
        // A second failed check adds a status message but no second notice: the notice is sent
        // only when its text changes.
        QVERIFY(SignalWait([&] { return messages.size() == 2; })
                    .on(&widget, &VEKUpdaterWidget::sendMessageToStatusBar)
                    .wait(10000));
        QTest::qWait(300);
        QCOMPARE(notices.size(), 1);

        // The server gives the firmware catalogue: the other two are still
        // missing, and the notice still says so; once it has given them all,
        // the notice goes.
        m_server.setReachable(true);
        QVERIFY(checkForUpdates(widget, 1, { QStringLiteral("1.5") }));
        QCOMPARE(notices.size(), 1);
        // Documents holding only a marker count as that catalogue given by the server: after the
        // software marker the notice stays, after the plugin marker an empty notice clears it.
        widget.onNetworkReplyReceived(QJsonDocument(QJsonObject { { QStringLiteral("Softwares"), 1 } }));
        QCOMPARE(notices.size(), 1);
        widget.onNetworkReplyReceived(QJsonDocument(QJsonObject { { QStringLiteral("Plugins"), 1 } }));
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.last().at(0).toString(), QString());
    }

    void networkErrorReachesStatusBar()
    {
        VEKUpdaterWidget widget(noTransports());
        QSignalSpy messages(&widget, &VEKUpdaterWidget::sendMessageToStatusBar);
        // A network error is prefixed and shown for 5000 ms.
        widget.onNetworkReplyInfosReceived(QStringLiteral("Host unreachable"));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Network Error : Host unreachable"));
        QCOMPARE(messages.first().at(1).toInt(), 5000);
        // What is not a network error is shown as it is said.
        widget.onNetworkReplyMessageReceived(QStringLiteral("Could not save a.dll: no plugin folder"));
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Could not save a.dll: no plugin folder"));
        QCOMPARE(messages.last().at(1).toInt(), 5000);
    }

    // A plugin's download holds the window from its request to its end.
    void pluginDownloadReenablesClosing()
    {
        VEKUpdaterWidget widget(noTransports());
        QSignalSpy closeLock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        // Requesting a download emits true once, to forbid closing the window; the done notice for
        // the same file emits false.
        requestTabDownload(widget, QStringLiteral("plugin"), QStringLiteral("https://127.0.0.1:9/OrvexAnalyzer.dll"));
        QCOMPARE(closeLock.size(), 1);
        QCOMPARE(closeLock.first().at(0).toBool(), true);
        widget.onNetworkReplyDownloadDoneReceived(QStringLiteral("OrvexAnalyzer.dll"));
        QCOMPARE(closeLock.size(), 2);
        QCOMPARE(closeLock.last().at(0).toBool(), false);
    }

    void downloadProgressShowsTheDialog()
    {
        VEKUpdaterWidget widget(noTransports());
        // The progress dialog exists before any download and starts hidden.
        ProgressDialog* dialog = progressDialog();
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        requestTabDownload(widget, QStringLiteral("plugin"), QStringLiteral("https://127.0.0.1:9/OrvexAnalyzer.dll"));
        // Another download's progress is not this one's.
        widget.onNetworkReplyDownloadProgressReceived(QStringLiteral("Other.dll"), 10, 100);
        QVERIFY(!dialog->isVisible());
        // Above 2 GiB: narrowed so that the bar keeps the ratio.
        widget.onNetworkReplyDownloadProgressReceived(QStringLiteral("OrvexAnalyzer.dll"), 3000000000LL, 6000000000LL);
        QVERIFY(dialog->isVisible());
        auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("progressBar"));
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(double(bar->value()) / bar->maximum(), 0.5);
        // At completion the value equals the maximum whatever scaling was used.
        widget.onNetworkReplyDownloadProgressReceived(QStringLiteral("OrvexAnalyzer.dll"), 6000000000LL, 6000000000LL);
        QCOMPARE(bar->value(), bar->maximum());
        // Spies only from here, so just the done notice's release of the close lock is counted.
        QSignalSpy closeLock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);

        // The shown dialog is closed and emptied when the file is in, though
        // it is not the active window here.
        dialog->appendDetailsInformation(QStringLiteral("Please be patient..."));
        // The dialog is not the active window, and the done notice must still hide it and clear
        // its details.
        QVERIFY(!dialog->isActiveWindow());
        widget.onNetworkReplyDownloadDoneReceived(QStringLiteral("OrvexAnalyzer.dll"));
        QVERIFY(!dialog->isVisible());
        auto* details = dialog->findChild<QTextBrowser*>(QStringLiteral("textBrowser"));
        QVERIFY(details);
        QVERIFY(details->toPlainText().isEmpty());
        QCOMPARE(closeLock.size(), 1);
        QCOMPARE(closeLock.last().at(0).toBool(), false);
    }

    void downloadDoneLeavesHiddenDialogAlone()
    {
        VEKUpdaterWidget widget(noTransports());
        ProgressDialog* dialog = progressDialog();
        requestTabDownload(widget, QStringLiteral("plugin"), QStringLiteral("https://127.0.0.1:9/OrvexAnalyzer.dll"));
        dialog->appendDetailsInformation(QStringLiteral("kept"));
        // A done notice with the dialog never shown leaves it hidden and its details as they were.
        widget.onNetworkReplyDownloadDoneReceived(QStringLiteral("OrvexAnalyzer.dll"));
        QVERIFY(!dialog->isVisible());
        QVERIFY(dialog->findChild<QTextBrowser*>(QStringLiteral("textBrowser"))
                    ->toPlainText()
                    .contains(QStringLiteral("kept")));
    }

    void mainWindowHoldsTheWidget()
    {
        MainWindow window;
        // The main window's view layout holds the widget as its first item.
        auto* container = window.findChild<QVBoxLayout*>(QStringLiteral("viewContainer"));
        QVERIFY(container);
        auto* widget = qobject_cast<VEKUpdaterWidget*>(container->itemAt(0)->widget());
        QVERIFY(widget);
        widget->onNetworkReplyInfosReceived(QStringLiteral("refused"));
        // The widget's status messages reach the main window's status bar.
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Network Error : refused"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        requestTabDownload(*widget, QStringLiteral("plugin"), QStringLiteral("https://127.0.0.1:9/OrvexAnalyzer.dll"));
        widget->onNetworkReplyDownloadProgressReceived(QStringLiteral("OrvexAnalyzer.dll"), 10, 100);
        // While the download runs the window refuses to close; once it is done, closing succeeds.
        QVERIFY(!window.close());
        widget->onNetworkReplyDownloadDoneReceived(QStringLiteral("OrvexAnalyzer.dll"));
        QVERIFY(window.close());
    }

    void downloadedInstallerRuns()
    {
        VEKUpdaterWidget widget(noTransports());
        QSignalSpy closeLock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        // Download folder under the home folder where the widget looks for a finished installer by
        // its file name.
        const QString folder = QDir::homePath() + QStringLiteral("/downloads/");
        QVERIFY(QDir().mkpath(folder));
        const QString ran = m_environment.filePath(QStringLiteral("installer-ran"));
        QFile installer(folder + QStringLiteral("MovraTessaly_Setup_5.3.exe"));
        QVERIFY(installer.open(QIODevice::WriteOnly));
        // The "installer" is a shell script that creates a marker file, so running it can be seen.
        installer.write("#!/bin/sh\ntouch '" + ran.toLocal8Bit() + "'\n");
        installer.close();
        requestTabDownload(widget, QStringLiteral("software"),
                           QStringLiteral("https://127.0.0.1:9/MovraTessaly_Setup_5.3.exe"));
        widget.onNetworkReplyDownloadDoneReceived(QStringLiteral("MovraTessaly_Setup_5.3.exe"));
        // The done notice releases the close lock; the installer is then run, which creates the
        // marker, and deleted.
        QCOMPARE(closeLock.size(), 2);
        QCOMPARE(closeLock.last().at(0).toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ran), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!installer.exists(), 10000);
    }

    void destructionJoinsCatalogueThread()
    {
        // Helper threads of earlier tests (process reapers, pools) may still
        // be ending: count once the number has held still for a while.
        int before = threadCount();
        for (int stable = 0; stable < 5;) {
            QTest::qWait(100);
            const int now = threadCount();
            stable = now == before ? stable + 1 : 0;
            before = now;
        }
        {
            VEKUpdaterWidget widget(noTransports());
            // A widget adds exactly one thread, the catalogue worker.
            QCOMPARE(threadCount(), before + 1);
        }
        // A joined QThread's system thread leaves the task list a moment
        // after wait() returns.
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), before, 10000);

        // With a request still running on a slow server.
        QVERIFY(m_server.writeFile(FirmwareCataloguePath, firmwareCatalogue(1, { QStringLiteral("1.3") })));
        {
            VEKUpdaterWidget widget(noTransports());
            // The server delays its answer by 3000 ms, and the widget is destroyed after 200 ms
            // while the request still runs.
            emit widget.sendRequestToNetwork(
                QUrl(MovraWebHost + QStringLiteral("/") + FirmwareCataloguePath + QStringLiteral("?delay=3000")), true);
            QTest::qWait(200);
        }
        // The thread count returns to the baseline, so destruction ends the worker even with a
        // request pending.
        QTRY_COMPARE(threadCount(), before);
    }
};

// Creates the application object the widgets need and runs every private slot as a test; the moc
// include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestUpdaterWidget)
#include "tst_updaterwidget.moc"
