// The Plugins and Softwares tabs of the updater widget: installed marks from
// real plugins and hand-made executables, the panes and buttons of each row,
// the stable/beta choice, and downloads from the local HTTPS server down to
// the installer's run and deletion.
#include "app/catalogue/UpdaterInformationHandler.h"
#include "app/dialogs/ProgressDialog.h"
#include "app/dialogs/SoftwareChoiceDialog.h"
#include "app/installed/InstalledPluginScanner.h"
#include "app/updater/DisplayTables.h"
#include "app/updater/VEKUpdaterWidget.h"
#include "tests/support/CatalogueServer.h"
#include "tests/support/PeFixtures.h"
#include "tests/support/WidgetFixtures.h"
#include "tests/support/WidgetTestEnvironment.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>

#include <memory>

using Files = QMap<QString, QByteArray>;
// Lets QFETCH carry a map of relative path to file content through a data column.
Q_DECLARE_METATYPE(Files)

namespace {

// Paths relative to the installation root; softwareRows writes executables at these places to mark
// programs as installed.
const QString Tessaly = QStringLiteral("Movra Tessaly/MovraTessaly.exe");
const QString Studio = QStringLiteral("MovraStudio/MovraStudio.exe");
const QString MemoryManager = QStringLiteral("Movra Memory Manager/MovraMemoryManager.exe");
const QString Velim = QStringLiteral("velim/velim.exe");
// Catalogue paths on the local server, which the widget fetches when check is pressed.
const QString SoftwareCataloguePath = QStringLiteral("downloads/.updates/softwares/softwares.json");
const QString PluginCataloguePath = QStringLiteral("downloads/.updates/plugins/plugins.json");

// An executable whose fixed file information holds a.b.c.d.
QByteArray executable(quint16 a, quint16 b, quint16 c, quint16 d)
{
    return nsPeFixtures::peImage(
        nsPeFixtures::versionBlock(52, 0xFEEF04BD, (quint32(a) << 16) | b, (quint32(c) << 16) | d));
}

// Creates the parent folders first; returns true only when the file opened and all of its bytes
// were written.
bool writeFile(const QString& path, const QByteArray& content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The version may be a single string or a stable/beta array; the fixed date is the same for every
// entry.
QJsonObject entry(const QString& name, const QJsonValue& version, const QStringList& urls)
{
    return QJsonObject { { QStringLiteral("Name"), name },
                         { QStringLiteral("Version"), version },
                         { QStringLiteral("Date"), QStringLiteral("2026-01-01") },
                         { QStringLiteral("URLS"), QJsonArray::fromStringList(urls) } };
}

// The ids of this process's children that have ended and were not reaped.
QStringList zombieChildren()
{
    QStringList zombies;
    // Children are matched by this process's pid appearing as their parent id.
    const QString parent = QString::number(QCoreApplication::applicationPid());
    // Walks every entry of the proc directory; entries without a readable stat file are skipped.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold anything.
        const QString line = QString::fromLocal8Bit(stat.readAll());
        // Splitting after the last ')' skips a name holding spaces or parentheses; "12 (a b) Z 34
        // ..." gives fields Z, 34 and so on, so field 0 is the state and field 1 the parent id.
        const QStringList fields =
            line.mid(line.lastIndexOf(QLatin1Char(')')) + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The size check skips a truncated line, which would otherwise index past the end of the
        // list.
        if (fields.size() > 1 && fields.at(0) == QLatin1String("Z") && fields.at(1) == parent)
            zombies << entry;
    }
    return zombies;
}

QString serverAddress(const QString& path)
{
    // Joins the web host and a server-relative path; the path is used as given, without escaping.
    return MovraWebHost + QLatin1Char('/') + path;
}

// The file downloads the widget asked for, in order.
QList<QUrl> fileRequests(const QSignalSpy& requests)
{
    // Each spy row holds the address and a flag; the flag is true for the catalogue request, as
    // the plugin test shows, so only rows with false are kept as file downloads.
    QList<QUrl> urls;
    for (const QList<QVariant>& request : requests) {
        if (!request.at(1).toBool())
            urls.append(request.at(0).toUrl());
    }
    return urls;
}

struct Tab
{
    // Object names are built from kind: "plugin" gives the Plugin suffix, any other kind the
    // Software one. A name that is not found leaves the member null.
    Tab(VEKUpdaterWidget* widget, const QString& kind)
        : tree(widget->findChild<QTreeWidget*>(QStringLiteral("treeWidget_") + kind))
        , check(widget->findChild<QPushButton*>(QStringLiteral("pb_checkUpdate")
                                                + (kind == QLatin1String("plugin") ? "Plugin" : "Software")))
        , update(widget->findChild<QPushButton*>(QStringLiteral("pb_update")
                                                 + (kind == QLatin1String("plugin") ? "Plugin" : "Software")))
        , status(widget->findChild<QLabel*>(QStringLiteral("lb_infoUpdate")
                                            + (kind == QLatin1String("plugin") ? "Plugin" : "Software")))
        , version(widget->findChild<QTextBrowser*>(QStringLiteral("textBrowser_") + kind + "Version"))
        , description(widget->findChild<QTextBrowser*>(QStringLiteral("textBrowser_") + kind + "Desc"))
    {
    }

    // Returns the first top-level row whose identifier, kept under UserRole in column 0, matches;
    // nullptr if there is none.
    QTreeWidgetItem* row(int identifier) const
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == identifier)
                return tree->topLevelItem(i);
        }
        return nullptr;
    }

    QTreeWidget* tree;
    QPushButton* check;
    QPushButton* update;
    QLabel* status;
    QTextBrowser* version;
    QTextBrowser* description;
};

// Answers the stable-or-beta question once it is shown, noting which buttons
// it offered.
class ChoiceAnswerer : public QObject
{
public:
    // Polls every 10 ms from construction. The timer has to fire while the widget's call is still
    // running, because shown is read right after that call returns.
    explicit ChoiceAnswerer(QString answer)
        : m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, &ChoiceAnswerer::poll);
        m_timer.start(10);
    }

    bool shown = false;
    bool stableEnabled = false;
    bool betaEnabled = false;

private:
    // Answers once. The enabled states are read first, then "close" closes the dialog and any
    // other answer clicks the pb_ button of that name, such as pb_beta or pb_cancel.
    void poll()
    {
        auto* dialog = qobject_cast<SoftwareChoiceDialog*>(QApplication::activeModalWidget());
        // Returns without acting when no choice dialog is active, when it is still hidden, or when
        // it was already answered.
        if (!dialog || !dialog->isVisible() || shown)
            return;
        shown = true;
        stableEnabled = dialog->findChild<QPushButton*>(QStringLiteral("pb_stable"))->isEnabled();
        betaEnabled = dialog->findChild<QPushButton*>(QStringLiteral("pb_beta"))->isEnabled();
        if (m_answer == QLatin1String("close"))
            dialog->close();
        else
            dialog->findChild<QPushButton*>(QStringLiteral("pb_") + m_answer)->click();
    }

    QString m_answer;
    QTimer m_timer;
};

} // namespace

class TestPluginSoftwareTabs : public QObject
{
    Q_OBJECT

private:
    WidgetTestEnvironment m_environment;
    CatalogueServer m_server;
    QString m_root;
    // Increases before each test, giving the folders install1, install2 and so on, never the same
    // one twice in a run.
    int m_rootCount = 0;

    // Every test gets installation and plugin folders of its own.
    void freshInstallRoot()
    {
        QVERIFY(m_environment.useInstallRoot(QStringLiteral("install%1").arg(++m_rootCount)));
        m_root = m_environment.installRoot();
        // Removes the acquisition data folder so a path file left by an earlier test cannot
        // redirect this test's plugin scan.
        QDir(InstalledPluginScanner::acquisitionDataFolder()).removeRecursively();
    }

    void placeTestPlugins(const QString& folder)
    {
        // Copies the built test plugins into the folder; the test fails if that folder cannot be
        // made.
        QVERIFY(QDir().mkpath(folder));
        const QDir built(QStringLiteral(TEST_PLUGIN_DIR));
        const QStringList libraries = built.entryList(QDir::Files);
        // Exactly three built libraries are expected; a different build output fails here rather
        // than in the installed marks.
        QCOMPARE(libraries.size(), 3);
        for (const QString& library : libraries)
            QVERIFY(QFile::copy(built.filePath(library), folder + QLatin1Char('/') + library));
        // Named like a plugin of the table, but no plugin at all.
        QVERIFY(writeFile(folder + QStringLiteral("/Pracel Analyzer.so"), "Pracel Analyzer 9.9\n"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_environment.setUp());
        // Downloaded installers land in this folder under the home directory.
        QVERIFY(QDir().mkpath(m_environment.home() + QStringLiteral("/downloads")));
        // Provides the helper scripts the environment needs, and fails the whole case if they
        // cannot be placed.
        QVERIFY(m_environment.provideScripts());

        // Also keeps every request of the widget on this machine.
        QVERIFY(m_server.start(QStringLiteral(MOVRA_HTTPS_SERVER), QUrl(MovraWebHost).host()));
    }

    // Runs before every test function and every data row, so each gets a fresh root and no
    // leftover path file.
    void init() { freshInstallRoot(); }

    // The plugin tab lists every plugin in name order, marks only the real ones as installed, and
    // shows and updates its panes for the selected row.
    void pluginRows()
    {
        placeTestPlugins(m_root + QStringLiteral("/Movra Tessaly/plugins"));
        VEKUpdaterWidget widget(noTransports());
        Tab tab(&widget, QStringLiteral("plugin"));
        // One row per entry of the plugin name table.
        QCOMPARE(tab.tree->topLevelItemCount(), PluginNames.size());
        QCOMPARE(tab.tree->columnCount(), 2);
        QCOMPARE(tab.tree->headerItem()->text(0), QStringLiteral("Name"));
        QCOMPARE(tab.tree->headerItem()->text(1), QStringLiteral("Status"));
        QStringList names;
        for (int i = 0; i < tab.tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = tab.tree->topLevelItem(i);
            names.append(item->text(0));
            const auto identifier = nsUpdater::PluginIdentifier(item->data(0, Qt::UserRole).toInt());
            QCOMPARE(item->text(0), PluginNames.value(identifier));
            QVERIFY(!item->icon(1).isNull());
        }
        // The rows arrive already in name order, placed by the widget itself, since the tree's
        // sorting stays disabled.
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(names, sorted);
        QVERIFY(!tab.tree->isSortingEnabled());

        // The exact name and the name that only contains it are installed;
        // the other interface and the file that is no plugin are not.
        const QList<QPair<int, bool>> marks = { { nsUpdater::OrvexAnalyzer, true },
                                                { nsUpdater::TilmarAnalyzer, true },
                                                { nsUpdater::PracelAnalyzer, false },
                                                { nsUpdater::MovraFileEditor, false } };
        // Column 1 holds the text and, under UserRole, 1 or 0 for installed.
        for (const auto& [identifier, installed] : marks) {
            QTreeWidgetItem* item = tab.row(identifier);
            QCOMPARE(item->text(1), installed ? QStringLiteral("Installed") : QStringLiteral("Not installed"));
            QCOMPARE(item->data(1, Qt::UserRole).toInt(), installed ? 1 : 0);
        }
        const auto model = widget.informationHandler();
        // Versions are read from the copied test plugins themselves.
        QCOMPARE(model->getPluginInformation(nsUpdater::OrvexAnalyzer).installedVersion, QStringLiteral("2.1.0"));
        QCOMPARE(model->getPluginInformation(nsUpdater::TilmarAnalyzer).installedVersion, QStringLiteral("1.4"));

        // The first row is selected and shown at once: neither version known.
        QCOMPARE(tab.tree->currentItem(), tab.tree->topLevelItem(0));
        // The first row's plugin is neither installed nor in any catalogue yet, so both versions
        // read N/A.
        QVERIFY(tab.version->toPlainText().contains(QStringLiteral("Installed: N/A")));
        QVERIFY(tab.version->toPlainText().contains(QStringLiteral("Available: N/A")));
        QCOMPARE(tab.status->text(), QStringLiteral("Already up-to-date"));
        QVERIFY(!tab.update->isEnabled());

        // An installed plugin before any catalogue: not checked yet.
        tab.tree->setCurrentItem(tab.row(nsUpdater::OrvexAnalyzer));
        QVERIFY(tab.version->toPlainText().contains(QStringLiteral("Installed: 2.1.0")));
        // Installed but with no catalogue yet, so the status reads not checked and update stays
        // disabled.
        QCOMPARE(tab.status->text(), QStringLiteral("Update(s) not checked yet"));
        QVERIFY(!tab.update->isEnabled());
        QVERIFY(tab.description->toPlainText().contains(QStringLiteral("[No device selected]")));
        QVERIFY(tab.description->toHtml().contains(QStringLiteral("href=\"") + AcquisitionSoftwareWebPage));
        QVERIFY(tab.description->openExternalLinks());

        // Clearing the selection changes nothing; neither does pressing update.
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        tab.tree->setCurrentItem(nullptr);
        tab.tree->clearSelection();
        // Clearing the selection leaves the last pane text in place.
        QVERIFY(tab.version->toPlainText().contains(QStringLiteral("Installed: 2.1.0")));
        // The slot is called directly, bypassing the disabled button, to show that it asks nothing
        // with no selection.
        widget.onUpdatePluginClicked();
        QVERIFY(requests.isEmpty());
    }

    void pluginFolderFromPathFile_data()
    {
        QTest::addColumn<QByteArray>("pathFile");  // null: none
        QTest::addColumn<QString>("pluginsUnder"); // relative to the installation root
        QTest::addColumn<bool>("installed");

        // No path file: the plugins sit under the default folder, where they are found.
        QTest::newRow("default folder") << QByteArray() << "Movra Tessaly" << true;
        QTest::newRow("path file") << QByteArray("@/elsewhere") << "elsewhere" << true;
        // The plugins folder name itself ends in a newline, and the path file is taken with its
        // newline kept, so the plugins are found.
        QTest::newRow("path file, trailing newline") << QByteArray("@/elsewhere\n") << "elsewhere\n" << true;
        // The newline is not trimmed, so a folder named without it is not found.
        QTest::newRow("trailing newline is no other folder") << QByteArray("@/elsewhere\n") << "elsewhere" << false;
        // A path file naming this folder keeps the default folder in use.
        QTest::newRow("QXL_Master keeps the default") << QByteArray("@/QXL_Master") << "Movra Tessaly" << true;
        // Once a path file points elsewhere, the default folder is no longer scanned.
        QTest::newRow("path file wins over the default") << QByteArray("@/elsewhere") << "Movra Tessaly" << false;
    }

    void pluginFolderFromPathFile()
    {
        QFETCH(QByteArray, pathFile);
        QFETCH(QString, pluginsUnder);
        QFETCH(bool, installed);

        placeTestPlugins(m_root + QLatin1Char('/') + pluginsUnder + QStringLiteral("/plugins"));
        if (!pathFile.isNull()) {
            // Every '@' becomes the install root; "@/elsewhere" gives "<root>/elsewhere".
            pathFile.replace('@', m_root.toLocal8Bit());
            QVERIFY(writeFile(InstalledPluginScanner::acquisitionDataFolder() + QStringLiteral("/QXL_Path"), pathFile));
        }
        VEKUpdaterWidget widget(noTransports());
        // The Tab is a temporary used only to look up the row's installed mark.
        QCOMPARE(Tab(&widget, QStringLiteral("plugin")).row(nsUpdater::OrvexAnalyzer)->data(1, Qt::UserRole).toInt(),
                 installed ? 1 : 0);
    }

    // Updating a plugin downloads every address of its entry into its plugin folder, ignores a
    // second press while they run, and releases the close lock at the end.
    void pluginUpdateDownloadsEveryAddress()
    {
        const QString folder = m_root + QStringLiteral("/Movra Tessaly/plugins");
        placeTestPlugins(folder);
        QJsonObject root { { QStringLiteral("Plugins"), QStringLiteral("test") } };
        // The second address carries %20 while the server file has a space; the saved file is
        // expected under the decoded name.
        const QStringList urls = { serverAddress(QStringLiteral("files/OrvexAnalyzer.dll")),
                                   serverAddress(QStringLiteral("files/Orvex%20Models.dat")) };
        root.insert(PluginNames.value(nsUpdater::OrvexAnalyzer),
                    entry(PluginNames.value(nsUpdater::OrvexAnalyzer), QStringLiteral("2.2"), urls));
        QVERIFY(m_server.writeFile(PluginCataloguePath, QJsonDocument(root).toJson()));
        QVERIFY(m_server.writeFile(QStringLiteral("files/OrvexAnalyzer.dll"), "new plugin"));
        QVERIFY(m_server.writeFile(QStringLiteral("files/Orvex Models.dat"), "models"));

        VEKUpdaterWidget widget(noTransports());
        Tab tab(&widget, QStringLiteral("plugin"));
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        QSignalSpy closeLock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        tab.tree->setCurrentItem(tab.row(nsUpdater::OrvexAnalyzer));
        tab.check->click();
        // Pressing check sends exactly one request, for the plugin catalogue, with its flag set to
        // true.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().at(0).toUrl(), QUrl(serverAddress(PluginCataloguePath)));
        QCOMPARE(requests.first().at(1).toBool(), true);
        // The catalogue refreshes the selected row.
        QTRY_VERIFY_WITH_TIMEOUT(tab.update->isEnabled(), 10000);
        QCOMPARE(tab.status->text(), QStringLiteral("New version(s) available"));
        QVERIFY(tab.version->toPlainText().contains(QStringLiteral("Available: 2.2")));
        QCOMPARE(tab.row(nsUpdater::OrvexAnalyzer)->text(1), QStringLiteral("Installed"));

        tab.update->click();
        // Both addresses are asked for, in catalogue order.
        QCOMPARE(fileRequests(requests), (QList<QUrl> { QUrl(urls.at(0)), QUrl(urls.at(1)) }));
        // Pressed again while both files download: nothing more is asked for.
        tab.update->click();
        QCOMPARE(fileRequests(requests).size(), 2);
        // The dialog shows the texts of the last address.
        ProgressDialog* dialog = progressDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lb_updating"))->text(),
                 QStringLiteral("<b>Downloading</b> [Orvex Models.dat]"));
        const QString details = dialog->findChild<QTextBrowser*>(QStringLiteral("textBrowser"))->toPlainText();
        // The details show the last address in QUrl's string form, and never the first address.
        QVERIFY2(details.contains(QUrl(urls.last()).toString()) && !details.contains(urls.first()),
                 qPrintable(details));
        QVERIFY(details.contains(QStringLiteral("Please be patient...")));

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + QStringLiteral("/Orvex Models.dat")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + QStringLiteral("/OrvexAnalyzer.dll")), 10000);
        // The close lock must end released, as shown by its last emission being false.
        QTRY_VERIFY_WITH_TIMEOUT(!closeLock.isEmpty() && !closeLock.last().at(0).toBool(), 10000);
        QTRY_VERIFY(!dialog->isVisible());
        // Plugin files are written into the plugin folder only, never into the downloads folder.
        QVERIFY(!QFile::exists(QDir::homePath() + QStringLiteral("/downloads/OrvexAnalyzer.dll")));
    }

    void softwareRows_data()
    {
        QTest::addColumn<int>("program");
        QTest::addColumn<Files>("files");
        // Either a single version string or a stable/beta array.
        QTest::addColumn<QJsonValue>("offered"); // undefined: no catalogue
        QTest::addColumn<int>("urlCount");
        QTest::addColumn<QString>("installedText");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("enabled");
        // When a question is expected, this is the answer given; "cancel" and "close" both request
        // nothing.
        QTest::addColumn<QString>("answer"); // empty: no question expected
        QTest::addColumn<bool>("stableEnabled");
        QTest::addColumn<bool>("betaEnabled");
        // Stable answers ask for address 0 and beta answers for address 1; single-version entries
        // ask for address 0.
        QTest::addColumn<int>("requested"); // index of the address asked for, -1 none

        const QByteArray v1 = executable(1, 0, 0, 0);
        const QByteArray v2 = executable(2, 0, 0, 0);
        // Has a version block but no fixed information, so the installed text comes out empty.
        const QByteArray noFixed = nsPeFixtures::peImage(nsPeFixtures::versionBlock(0, 0, 0, 0));
        const QString up = QStringLiteral("Already up-to-date");
        const QString newer = QStringLiteral("New version(s) available");
        const QString unchecked = QStringLiteral("Update(s) not checked yet");
        // A two-element array of stable then beta; an empty string stands for a version that is
        // not published.
        auto pair = [](const char* stable, const char* beta) {
            return QJsonValue(QJsonArray { QString::fromLatin1(stable), QString::fromLatin1(beta) });
        };
        const int velim = nsUpdater::Velim;
        const int tessaly = nsUpdater::MovraTessaly;

        QTest::newRow("velim: only the beta is newer")
            << velim << Files { { Velim, v1 } } << pair("1.0", "1.1") << 2 << "1.0.0.0" << true << newer << true
            << "beta" << false << true << 1;
        QTest::newRow("velim: stable newer, beta older")
            << velim << Files { { Velim, v1 } } << pair("1.2", "0.9") << 2 << "1.0.0.0" << true << newer << true
            << "stable" << true << false << 0;
        QTest::newRow("velim: both newer, stable chosen")
            << velim << Files { { Velim, v1 } } << pair("1.2", "1.3") << 2 << "1.0.0.0" << true << newer << true
            << "stable" << true << true << 0;
        QTest::newRow("velim: both newer, beta chosen")
            << velim << Files { { Velim, v1 } } << pair("1.2", "1.3") << 2 << "1.0.0.0" << true << newer << true
            << "beta" << true << true << 1;
        QTest::newRow("velim: cancelled") << velim << Files { { Velim, v1 } } << pair("1.2", "1.3") << 2 << "1.0.0.0"
                                          << true << newer << true << "cancel" << true << true << -1;
        QTest::newRow("velim: closed") << velim << Files { { Velim, v1 } } << pair("1.2", "1.3") << 2 << "1.0.0.0"
                                       << true << newer << true << "close" << true << true << -1;
        QTest::newRow("velim: installed newer than both")
            << velim << Files { { Velim, v2 } } << pair("1.0", "1.5") << 2 << "2.0.0.0" << true << up << false
            << "cancel" << false << false << -1;
        QTest::newRow("velim: no stable published")
            << velim << Files { { Velim, v1 } } << pair("", "1.1") << 2 << "1.0.0.0" << true << newer << true << "beta"
            << false << true << 1;
        QTest::newRow("velim: not installed") << velim << Files {} << pair("1.0", "1.1") << 2 << "N/A" << false << newer
                                              << true << "stable" << true << true << 0;
        // With no fixed block, the installed text is empty but the program still counts as
        // installed.
        QTest::newRow("velim: no fixed block") << velim << Files { { Velim, noFixed } } << pair("1.0", "") << 2 << ""
                                               << true << newer << true << "stable" << true << false << 0;
        // No catalogue: no addresses, no question and no request.
        QTest::newRow("velim: before any catalogue")
            << velim << Files { { Velim, v1 } } << QJsonValue(QJsonValue::Undefined) << 0 << "1.0.0.0" << true
            << unchecked << false << "" << false << false << -1;
        // A plain version string asks no question and requests the single address at once.
        QTest::newRow("tessaly: one address") << tessaly << Files { { Tessaly, v1 } } << QJsonValue("1.1") << 1
                                              << "1.0.0.0" << true << newer << true << "" << false << false << 0;
        // Only an older program's executable exists, and its version counts as this row's
        // installed one; equal to the offer, so the row is up to date, though the direct call
        // still requests it.
        QTest::newRow("tessaly: older program only") << tessaly << Files { { Studio, v2 } } << QJsonValue("2.0") << 1
                                                     << "2.0.0.0" << true << up << false << "" << false << false << 0;
        // Three addresses, or none at all, lead to no request.
        QTest::newRow("tessaly: three addresses") << tessaly << Files { { Tessaly, v1 } } << QJsonValue("1.1") << 3
                                                  << "1.0.0.0" << true << newer << true << "" << false << false << -1;
        QTest::newRow("tessaly: no address") << tessaly << Files { { Tessaly, v1 } } << QJsonValue("1.1") << 0
                                             << "1.0.0.0" << true << newer << true << "" << false << false << -1;
        QTest::newRow("memory manager: missing") << int(nsUpdater::MovraMemoryManager) << Files {} << QJsonValue("2.3")
                                                 << 1 << "N/A" << false << newer << true << "" << false << false << 0;
        QTest::newRow("memory manager: installed")
            << int(nsUpdater::MovraMemoryManager) << Files { { MemoryManager, v2 } } << QJsonValue("2.0") << 1
            << "2.0.0.0" << true << up << false << "" << false << false << 0;
        QTest::newRow("this program") << int(nsUpdater::MovraMaintenanceTool) << Files {} << QJsonValue("99.0") << 1
                                      << "1.2.5.0" << true << newer << true << "" << false << false << 0;
    }

    void softwareRows()
    {
        QFETCH(int, program);
        QFETCH(Files, files);
        QFETCH(QJsonValue, offered);
        QFETCH(int, urlCount);
        QFETCH(QString, installedText);
        QFETCH(bool, mark);
        QFETCH(QString, status);
        QFETCH(bool, enabled);
        QFETCH(QString, answer);
        QFETCH(bool, stableEnabled);
        QFETCH(bool, betaEnabled);
        QFETCH(int, requested);

        // Keys are paths relative to this test's fresh install root.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(writeFile(m_root + QLatin1Char('/') + it.key(), it.value()));
        VEKUpdaterWidget widget(noTransports());
        Tab tab(&widget, QStringLiteral("software"));
        const auto identifier = nsUpdater::SoftwareIdentifier(program);
        const QString name = SoftwareNames.value(identifier);
        QStringList urls;
        // The addresses are only compared with what the spy records.
        for (int i = 0; i < urlCount; ++i)
            urls.append(QStringLiteral("https://127.0.0.1:1/none/%1_setup_%2.exe").arg(name).arg(i));
        if (!offered.isUndefined()) {
            QJsonObject root { { QStringLiteral("Softwares"), QStringLiteral("test") } };
            root.insert(name, entry(name, offered, urls));
            // The catalogue is handed straight to the reply slot, so this test never uses the
            // server.
            widget.onNetworkReplyReceived(QJsonDocument(root));
        }

        QTreeWidgetItem* row = tab.row(program);
        QVERIFY(row);
        QCOMPARE(row->text(1), mark ? QStringLiteral("Installed") : QStringLiteral("Not installed"));
        QCOMPARE(row->data(1, Qt::UserRole).toInt(), mark ? 1 : 0);
        tab.tree->setCurrentItem(row);
        const QString pane = tab.version->toPlainText();
        QVERIFY2(pane.contains(QStringLiteral("Installed: ") + installedText), qPrintable(pane));
        QCOMPARE(tab.status->text(), status);
        QCOMPARE(tab.update->isEnabled(), enabled);

        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        // Even when no question is expected, the answerer stands ready to cancel, so an unexpected
        // dialog is answered and shows up as shown.
        ChoiceAnswerer answerer(answer.isEmpty() ? QStringLiteral("cancel") : answer);
        widget.onUpdateSoftwareClicked();
        QCOMPARE(answerer.shown, !answer.isEmpty());
        if (answerer.shown) {
            QCOMPARE(answerer.stableEnabled, stableEnabled);
            QCOMPARE(answerer.betaEnabled, betaEnabled);
        }
        // Either nothing is requested, or exactly the address at the index the row names.
        QCOMPARE(fileRequests(requests), requested < 0 ? QList<QUrl>() : QList<QUrl> { QUrl(urls.at(requested)) });
        // No modal dialog may be left open after the call.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The description is shown whole, and the link only where the pane puts it.
    void softwareDescriptionShownWhole()
    {
        // The description of the velim row comes from the information handler, with no catalogue
        // fetched.
        VEKUpdaterWidget widget(noTransports());
        Tab tab(&widget, QStringLiteral("software"));
        tab.tree->setCurrentItem(tab.row(nsUpdater::Velim));
        const QString description = widget.informationHandler()->getSoftwareInformation(nsUpdater::Velim).description;
        QVERIFY(description.startsWith(QStringLiteral("velim analyses")));
        QVERIFY(tab.description->toPlainText().contains(description));
        QVERIFY(
            tab.description->toHtml().contains(QStringLiteral("href=\"") + SoftwareWebPages.value(nsUpdater::Velim)));
        // The page address appears once in the plain text, so the pane does not add the link a
        // second time.
        QCOMPARE(tab.description->toPlainText().count(SoftwareWebPages.value(nsUpdater::Velim)), 1);
    }

    // From the catalogue on the local server to the installer's end. The
    // installer runs to its end whatever becomes of the window: closed
    // while it runs, the installer is not cut short, and its file still
    // goes with its end while the program runs. One download and one
    // installer per program: a second press while either runs starts
    // nothing, and once the installer has ended a press starts afresh.
    void installerDownloadedRunAndDeleted_data()
    {
        // Destroys the widget while the installer is still running.
        QTest::addColumn<bool>("windowGoes");
        // Presses update again while the installer downloads and while it runs, and once more
        // after it ends.
        QTest::addColumn<bool>("pressedAgain");
        QTest::newRow("window open") << false << false;
        QTest::newRow("window gone while it runs") << true << false;
        QTest::newRow("pressed again while it downloads and runs") << false << true;
    }

    // The installer is downloaded, run to its end and deleted, whether or not the window is closed
    // while it runs or update is pressed again.
    void installerDownloadedRunAndDeleted()
    {
        QFETCH(bool, windowGoes);
        QFETCH(bool, pressedAgain);
        // The window's end must neither kill the installer nor be warned of.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QProcess")));
        QVERIFY(writeFile(m_root + QLatin1Char('/') + Tessaly, executable(5, 0, 0, 0)));
        const QString log = m_environment.filePath(QStringLiteral("installer-log"));
        const QString release = m_environment.filePath(QStringLiteral("installer-release"));
        QFile::remove(log);
        QFile::remove(release);
        // Reads the installer's log, or returns an empty string while the log does not exist yet.
        const auto logged = [&log] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
        };
        const QString installerPath = QStringLiteral("downloads/.updates/softwares/MovraTessaly_Setup_5.3.exe");
        // A shell script that logs "started", waits for the release file to appear, then logs
        // "finished"; this lets the test hold the installer running for as long as it needs.
        QVERIFY(m_server.writeFile(installerPath, "#!/bin/sh\necho started >> '" + log.toLocal8Bit()
                                                      + "'\nwhile [ ! -e '" + release.toLocal8Bit()
                                                      + "' ]; do sleep 0.05; done\necho finished >> '"
                                                      + log.toLocal8Bit() + "'\n"));
        QJsonObject root { { QStringLiteral("Softwares"), QStringLiteral("test") } };
        const QString name = SoftwareNames.value(nsUpdater::MovraTessaly);
        root.insert(name, entry(name, QStringLiteral("5.3"), { serverAddress(installerPath) }));
        QVERIFY(m_server.writeFile(SoftwareCataloguePath, QJsonDocument(root).toJson()));

        auto widget = std::make_unique<VEKUpdaterWidget>(noTransports());
        Tab tab(widget.get(), QStringLiteral("software"));
        QSignalSpy closeLock(widget.get(), &VEKUpdaterWidget::sendDisableCloseBehavior);
        QSignalSpy requests(widget.get(), &VEKUpdaterWidget::sendRequestToNetwork);
        tab.tree->setCurrentItem(tab.row(nsUpdater::MovraTessaly));
        // Update stays disabled until the catalogue has been checked.
        QVERIFY(!tab.update->isEnabled());
        tab.check->click();
        QTRY_VERIFY_WITH_TIMEOUT(tab.update->isEnabled(), 10000);
        QVERIFY(tab.version->toPlainText().contains(QStringLiteral("Stable: 5.3")));

        tab.update->click();
        const QString headline = QStringLiteral("<b>Downloading</b> [MovraTessaly_Setup_5.3.exe]");
        QCOMPARE(progressDialog()->findChild<QLabel*>(QStringLiteral("lb_updating"))->text(), headline);
        if (pressedAgain) {
            // While it downloads: no request, and the dialog as it was.
            progressDialog()->setUpdatingText(QStringLiteral("as it was"));
            tab.update->click();
            QCOMPARE(fileRequests(requests).size(), 1);
            QCOMPARE(progressDialog()->findChild<QLabel*>(QStringLiteral("lb_updating"))->text(),
                     QStringLiteral("as it was"));
        }
        const QString downloaded = QDir::homePath() + QStringLiteral("/downloads/MovraTessaly_Setup_5.3.exe");
        // The installer has started once its first line is logged.
        QTRY_VERIFY_WITH_TIMEOUT(logged() == QLatin1String("started\n"), 10000);
        // Running: the file stays, and the window may close again.
        QVERIFY(QFile::exists(downloaded));
        QVERIFY(!progressDialog()->isVisible());
        QVERIFY(!closeLock.isEmpty());
        QCOMPARE(closeLock.last().at(0).toBool(), false);
        // Recorded so the test can show the installer's end sends no further close-lock signal.
        const int locksBefore = closeLock.size();
        if (pressedAgain) {
            // While it runs: no request, no second installer.
            tab.update->click();
            QCOMPARE(fileRequests(requests).size(), 1);
        }
        // Destroys the widget while the installer still waits for its release file.
        if (windowGoes)
            widget.reset();

        // Creating the release file lets the script finish.
        QVERIFY(writeFile(release, "go"));
        QTRY_VERIFY_WITH_TIMEOUT(logged() == QLatin1String("started\nfinished\n"), 10000);
        // The downloaded file is deleted once the installer ends, even after the widget is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(downloaded), 10000);
        // Its end is reaped, whoever waited for it.
        QVERIFY2(zombieChildren().isEmpty(), qPrintable(zombieChildren().join(QLatin1Char(' '))));
        if (windowGoes)
            return;
        // The installer's end leaves the window as it was.
        QCOMPARE(closeLock.size(), locksBefore);
        if (pressedAgain) {
            // Ended, it no longer holds the program back.
            tab.update->click();
            // After the end, a new press asks for the file again, and the installer runs and is
            // deleted a second time.
            QCOMPARE(fileRequests(requests).size(), 2);
            QTRY_VERIFY_WITH_TIMEOUT(logged().count(QStringLiteral("finished")) == 2, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(downloaded), 10000);
        }
    }

    // Only HTTPS brings an installer or a plugin: any other address of the
    // catalogue is refused in a box that names it, and nothing is asked of
    // the server, written or run.
    void onlyHttpsIsDownloaded_data()
    {
        QTest::addColumn<bool>("plugin");
        QTest::addColumn<QString>("scheme");
        // Six rows: http, file and https for both the installer and the plugin.
        for (const bool plugin : { false, true }) {
            const char* what = plugin ? "plugin" : "installer";
            QTest::addRow("%s over http", what) << plugin << "http";
            QTest::addRow("%s from a file", what) << plugin << "file";
            QTest::addRow("%s over https", what) << plugin << "https";
        }
    }

    void onlyHttpsIsDownloaded()
    {
        QFETCH(bool, plugin);
        QFETCH(QString, scheme);
        const QString ran = m_environment.filePath(QStringLiteral("refused-installer-ran"));
        QFile::remove(ran);
        const QString name =
            plugin ? QStringLiteral("OrvexAnalyzer.dll") : QStringLiteral("MovraTessaly_Setup_9.0.exe");
        // If this script is ever run, it creates the marker file.
        const QByteArray content = "#!/bin/sh\ntouch '" + ran.toLocal8Bit() + "'\n";
        QVERIFY(m_server.writeFile(QStringLiteral("files/") + name, content));
        // The same content on local disk, for the file address.
        const QString local = m_environment.filePath(QStringLiteral("outside/") + name);
        QVERIFY(writeFile(local, content));
        QUrl address(serverAddress(QStringLiteral("files/") + name));
        // A file address points at the local copy; any other scheme replaces the one on the server
        // address.
        if (scheme == QLatin1String("file"))
            address = QUrl::fromLocalFile(local);
        else
            address.setScheme(scheme);

        const QString pluginFolder = m_root + QStringLiteral("/Movra Tessaly/plugins/");
        QVERIFY(QDir().mkpath(pluginFolder));
        const QString kind = plugin ? QStringLiteral("plugin") : QStringLiteral("software");
        const QString key =
            plugin ? PluginNames.value(nsUpdater::OrvexAnalyzer) : SoftwareNames.value(nsUpdater::MovraTessaly);
        QJsonObject root { { plugin ? QStringLiteral("Plugins") : QStringLiteral("Softwares"),
                             QStringLiteral("test") } };
        root.insert(key, entry(key, QStringLiteral("9.0"), { address.toString() }));
        QVERIFY(m_server.writeFile(plugin ? PluginCataloguePath : SoftwareCataloguePath, QJsonDocument(root).toJson()));

        VEKUpdaterWidget widget(noTransports());
        Tab tab(&widget, kind);
        tab.tree->setCurrentItem(tab.row(plugin ? int(nsUpdater::OrvexAnalyzer) : int(nsUpdater::MovraTessaly)));
        tab.check->click();
        QTRY_VERIFY_WITH_TIMEOUT(tab.update->isEnabled(), 10000);
        // Counted before update, so the refused cases can show no further request reached the
        // server.
        const int asked = m_server.tunnelRequests().size();
        QSignalSpy closeLock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        DialogAnswerer user({ QStringLiteral("OK") });
        tab.update->click();
        // Where a download would land: the plugin folder for a plugin, the downloads folder for an
        // installer.
        const QString target = (plugin ? pluginFolder : QDir::homePath() + QStringLiteral("/downloads/")) + name;
        if (scheme == QLatin1String("https")) {
            // Over https the plugin file appears or the installer runs, and no box is shown.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(plugin ? target : ran), 10000);
            QCOMPARE(user.seen.size(), 0);
            return;
        }

        QVERIFY(waitForBox(user, { QStringLiteral("<b>The download failed.</b>") }, 10000));
        // The refusal names the address in its display form.
        QVERIFY2(user.seen.first().informative.endsWith(
                     QStringLiteral("Refused to download %1: only https addresses are downloaded")
                         .arg(address.toDisplayString())),
                 qPrintable(user.seen.first().informative));
        QCOMPARE(m_server.tunnelRequests().size(), asked);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(ran));
        QVERIFY(!progressDialog()->isVisible());
        // The close lock must be released after the refusal.
        QVERIFY(!closeLock.isEmpty() && !closeLock.last().at(0).toBool());
    }

    // The end of one program's installer leaves the file of another
    // program's later one that still runs.
    void laterInstallerKeepsItsFile()
    {
        // The installers are placed straight in the downloads folder, and their downloads are then
        // reported done by calling the slot directly.
        const QString folder = QDir::homePath() + QStringLiteral("/downloads/");
        const QString release = m_environment.filePath(QStringLiteral("second-release"));
        QFile::remove(release);
        // The first installer exits at once, while the second one waits for its release file.
        QVERIFY(writeFile(folder + QStringLiteral("first.exe"), "#!/bin/sh\nexit 0\n"));
        QVERIFY(writeFile(folder + QStringLiteral("second.exe"),
                          "#!/bin/sh\nwhile [ ! -e '" + release.toLocal8Bit() + "' ]; do sleep 0.05; done\n"));
        VEKUpdaterWidget widget(noTransports());
        // Two downloads are registered, the second for the memory manager program, so the two
        // installers belong to different programs.
        requestTabDownload(widget, QStringLiteral("software"), QStringLiteral("https://127.0.0.1:9/first.exe"));
        requestTabDownload(widget, QStringLiteral("software"), QStringLiteral("https://127.0.0.1:9/second.exe"),
                           nsUpdater::MovraMemoryManager);
        widget.onNetworkReplyDownloadDoneReceived(QStringLiteral("first.exe"));
        widget.onNetworkReplyDownloadDoneReceived(QStringLiteral("second.exe"));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(folder + QStringLiteral("first.exe")), 10000);
        // Gives a wrong deletion time to happen before the second file is checked.
        QTest::qWait(200);
        QVERIFY(QFile::exists(folder + QStringLiteral("second.exe")));
        QVERIFY(writeFile(release, "go"));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(folder + QStringLiteral("second.exe")), 10000);
    }

    void installerThatCannotStartIsReported()
    {
        const QString path = QDir::homePath() + QStringLiteral("/downloads/broken.exe");
        // The length is given explicitly because the content holds a zero byte; without it, the
        // text would stop at that byte.
        QVERIFY(writeFile(path, QByteArray("MZ\x90\x00 not runnable here", 22)));
        VEKUpdaterWidget widget(noTransports());
        QSignalSpy messages(&widget, &VEKUpdaterWidget::sendMessageToStatusBar);
        QSignalSpy closeLock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        requestTabDownload(widget, QStringLiteral("software"), QStringLiteral("https://127.0.0.1:9/broken.exe"));
        // Reports the download as done so the widget tries to start the file.
        widget.onNetworkReplyDownloadDoneReceived(QStringLiteral("broken.exe"));
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 10000);
        QVERIFY2(messages.last().at(0).toString().contains(QStringLiteral("broken.exe could not be started")),
                 qPrintable(messages.last().at(0).toString()));
        // The file is deleted even though it could not be started.
        QVERIFY(!QFile::exists(path));
        QVERIFY(!closeLock.isEmpty());
        // The close lock ends released after the failed start.
        QCOMPARE(closeLock.last().at(0).toBool(), false);
    }
};

// Provides main() for this test object, and the moc include below supplies its meta-object code.
QTEST_MAIN(TestPluginSoftwareTabs)
#include "tst_pluginsoftwaretabs.moc"
