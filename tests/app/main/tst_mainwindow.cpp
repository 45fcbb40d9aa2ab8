/*
 * A Qt Test suite for the main window: its menus and shortcuts, size limits, icons, language
 * switching, Qt's own translated texts, the close lock, status bar timeouts, the local-catalogue
 * notice, the About and What's This actions, and the style fallback. Each test builds its own
 * MainWindow, and init empties QSettings first, so a Language value stored by one test cannot
 * change how the next window starts. Message boxes and file dialogs are answered by BoxAnswerer
 * and DialogAnswerer, which record what they saw for the test to inspect after the triggering call
 * returns. Which translators are installed is read back through QCoreApplication::translate.
 */
#include "app/dialogs/AboutDialog.h"
#include "app/main/ApplicationStyle.h"
#include "app/main/MainWindow.h"
#include "app/updater/VEKUpdaterWidget.h"
#include "icons/IconFont.h"
#include "icons/QWidgetWithAccessToIconFont.h"
#include "tests/app/main/BoxAnswerer.h"
#include "tests/support/WidgetFixtures.h"
#include "tests/support/WidgetTestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <QtTest>

namespace {

// Source texts of the program's boxes; %1 takes the upper-case language word, so
// Question.arg("FRENCH") ends in "[<b>FRENCH</b>] ?". translate looks texts up by exact source
// string, so these must match the program's strings character for character.
const QString Question = QStringLiteral("Are you sure you what to change language to [<b>%1</b>] ?");
const QString Success = QStringLiteral("<b>Language changed successfully!</b>");
const QString RestartHint = QStringLiteral("Restart the application to apply changes.");
const QString Failure = QStringLiteral("<b>Could not change language!</b>");
const QString FailureDetail = QStringLiteral("An unexpected error happen while trying to changes language.");

bool frenchInstalled()
{
    // With no translator for the "MainWindow" context, translate returns the source text
    // unchanged, so any difference means a translation of the program is installed.
    return QCoreApplication::translate("MainWindow", "Exit") != QLatin1String("Exit");
}

// Qt's own French, as a standard button reads it; false without Qt's
// translations on the machine.
bool qtFrenchInstalled()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel") == QLatin1String("Annuler");
}

bool qtFrenchAvailable()
{
    // Loads Qt's French catalogue into a temporary translator that is never installed, so the
    // check does not change the running language.
    return QTranslator().load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QImage render(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
{
    // A fixed 32x32 size and the ARGB32 format make two icons comparable pixel by pixel, whatever
    // format each pixmap comes in.
    return icon.pixmap(QSize(32, 32), mode, QIcon::Off).toImage().convertToFormat(QImage::Format_ARGB32);
}

QStringList actionNames(const QWidget* menu)
{
    QStringList names;
    for (QAction* a : menu->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->menu()->objectName() : a->objectName());
    return names;
}

} // namespace

// QtTest runs the private slots in declaration order, calls init before each, and feeds each
// X_data table into the slot X.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void formAndTitle();
    void sizeLimits();
    void menuIcons();
    void languageTable_data();
    void languageTable();
    void frenchAtStartTranslatesMenus();
    void questionFollowsInstalledTranslation();
    void qtTextsFollowTheLanguage_data();
    void qtTextsFollowTheLanguage();
    void closeLock();
    void statusBarTimeout();
    void catalogueNoticeOutlastsStatusMessages();
    void aboutActionOpensAboutBox();
    void helpActionEntersWhatsThisMode();
    void styleFallsBackToFusion();

private:
    // Shared by all tests: set up once, it provides the icon font for menuIcons and the desktop
    // folder for qtTextsFollowTheLanguage.
    WidgetTestEnvironment m_environment;
};

void TestMainWindow::initTestCase()
{
    // Set before setUp and before any QSettings is built, because a default QSettings locates its
    // storage from these names; formAndTitle also expects the window title to equal the
    // application name.
    QCoreApplication::setOrganizationName(QStringLiteral("Movrane Inc."));
    QCoreApplication::setApplicationName(QStringLiteral("Movra Maintenance Tool"));
    // The settings go to the environment's home.
    QVERIFY(m_environment.setUp(WidgetTestEnvironment::IconColours::Program));
}

void TestMainWindow::init()
{
    // sync after clear writes the empty state out, so rows of languageTable with no stored value
    // really start without a Language key.
    QSettings().clear();
    QSettings().sync();
}

void TestMainWindow::formAndTitle()
{
    MainWindow w;
    QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Movra Maintenance Tool"));
    // The order matters: an added menu or action must be added to these lists in the same
    // position.
    QCOMPARE(actionNames(w.menuBar()), (QStringList { "menuFile", "menuHelp" }));
    QCOMPARE(actionNames(w.findChild<QMenu*>("menuFile")), QStringList { "actionExit" });
    QCOMPARE(actionNames(w.findChild<QMenu*>("menuHelp")),
             (QStringList { "actionHelp_Content", "-", "actionAbout", "menuLanguage" }));
    QCOMPARE(actionNames(w.findChild<QMenu*>("menuLanguage")),
             (QStringList { "-", "-", "actionEnglish", "actionFrench" }));
    // Standard key sequences let the platform decide the actual keys.
    QCOMPARE(w.findChild<QAction*>("actionExit")->shortcut(), QKeySequence(QKeySequence::Close));
    QCOMPARE(w.findChild<QAction*>("actionHelp_Content")->shortcut(), QKeySequence(QKeySequence::WhatsThis));
    // No action carries a check state, so the chosen language is not shown as a checked item.
    for (const char* name : { "actionExit", "actionHelp_Content", "actionAbout", "actionEnglish", "actionFrench" })
        QVERIFY(!w.findChild<QAction*>(name)->isCheckable());

    auto* container = w.findChild<QVBoxLayout*>("viewContainer");
    QVERIFY(container);
    // The central layout holds exactly one item, and that item is a widget.
    QCOMPARE(container->count(), 1);
    QVERIFY(container->itemAt(0)->widget());
    QVERIFY(w.statusBar());
}

void TestMainWindow::sizeLimits()
{
    MainWindow w;
    // Before showing, the window has its initial size; the later resizes then test the limits on a
    // shown window.
    QCOMPARE(w.size(), QSize(590, 800));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(900, 1400);
    // Asking for 900x1400 yields 590x900: the width is fixed at 590 and the height capped at 900.
    QCOMPARE(w.size(), QSize(590, 900));
    w.resize(300, 400);
    // Only the width is checked on shrinking; it stays at 590.
    QCOMPARE(w.width(), 590);
}

void TestMainWindow::menuIcons()
{
    MainWindow w;
    // Each case pairs an icon with its glyph code; the expected picture is built by the same icon
    // font with style 0 and no options, in both Normal and Disabled mode.
    const struct
    {
        QIcon icon;
        int glyph;
    } cases[] = {
        { w.findChild<QAction*>("actionExit")->icon(), 0xF00D },
        { w.findChild<QAction*>("actionHelp_Content")->icon(), 0xF128 },
        { w.findChild<QAction*>("actionAbout")->icon(), 0xF129 },
        { w.findChild<QMenu*>("menuLanguage")->icon(), 0xF57D },
    };
    for (const auto& c : cases) {
        QVERIFY(!c.icon.isNull());
        const QImage expected = render(m_environment.iconFont()->makeIcon(0, c.glyph, QVariantMap()));
        QCOMPARE(render(c.icon), expected);
        QCOMPARE(render(c.icon, QIcon::Disabled),
                 render(m_environment.iconFont()->makeIcon(0, c.glyph, QVariantMap()), QIcon::Disabled));
    }
    // Each glyph is a different picture.
    QVERIFY(render(cases[0].icon) != render(cases[1].icon));
    // Guards against the equality checks passing because every render came out the same, for
    // example blank.
    QVERIFY(render(cases[2].icon) != render(cases[3].icon));

    for (const char* flag : { "english", "french" }) {
        // Builds the action name from the flag: "english" becomes "actionEnglish" by upper-casing
        // the first character and appending the rest from flag + 1.
        const QString action =
            QStringLiteral("action%1%2").arg(QChar(QLatin1Char(flag[0])).toUpper(), QLatin1String(flag + 1));
        const QIcon expected(QStringLiteral(":/Languages/Images/%1.png").arg(QLatin1String(flag)));
        // A missing resource gives a null icon, and two blank renders would compare equal, so the
        // file is checked first.
        QVERIFY2(QFile::exists(QStringLiteral(":/Languages/Images/%1.png").arg(QLatin1String(flag))), flag);
        QCOMPARE(render(w.findChild<QAction*>(action)->icon()), render(expected));
    }
}

void TestMainWindow::languageTable_data()
{
    // In every row, an empty answer means no box is expected, so nothing is answered.
    QTest::addColumn<QString>("stored"); // empty: no value
    QTest::addColumn<bool>("toFrench");
    QTest::addColumn<QString>("answer"); // "Yes", "No" or "<close>"
    QTest::addColumn<QString>("asked");  // the word in the question; empty: no box at all
    QTest::addColumn<QString>("result"); // text of the result box; empty: none
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<bool>("frenchAfter");

    // Choosing English while nothing is installed is a success, not a failure box.
    QTest::newRow("none, English, Yes") << "" << false << "Yes"
                                        << "ENGLISH" << Success << "ENGLISH" << false;
    // "No" with nothing stored writes nothing: storedAfter is empty because an absent key reads
    // back as an empty string.
    QTest::newRow("none, English, No") << "" << false << "No"
                                       << "ENGLISH"
                                       << ""
                                       << "" << false;
    QTest::newRow("none, French, Yes") << "" << true << "Yes"
                                       << "FRENCH" << Success << "FRENCH" << true;
    QTest::newRow("none, French, close") << "" << true << "<close>"
                                         << "FRENCH"
                                         << ""
                                         << "" << false;
    // Choosing the language that is already stored shows no box and leaves everything as it was.
    QTest::newRow("ENGLISH, English") << "ENGLISH" << false << ""
                                      << ""
                                      << ""
                                      << "ENGLISH" << false;
    QTest::newRow("ENGLISH, French, Yes") << "ENGLISH" << true << "Yes"
                                          << "FRENCH" << Success << "FRENCH" << true;
    // Refusing keeps the previous value and the previous language.
    QTest::newRow("ENGLISH, French, No") << "ENGLISH" << true << "No"
                                         << "FRENCH"
                                         << ""
                                         << "ENGLISH" << false;
    QTest::newRow("FRENCH, French") << "FRENCH" << true << ""
                                    << ""
                                    << ""
                                    << "FRENCH" << true;
    // The answer is "Oui" because French was installed at start, so the question's buttons are
    // French.
    QTest::newRow("FRENCH, English, Yes") << "FRENCH" << false << "Oui"
                                          << "ENGLISH" << Success << "ENGLISH" << false;
    QTest::newRow("FRENCH, English, close") << "FRENCH" << false << "<close>"
                                            << "ENGLISH"
                                            << ""
                                            << "FRENCH" << true;
    // Only "FRENCH" exactly installs French at start, so this row is handled like an English
    // start; after Yes, the value is rewritten as "FRENCH".
    QTest::newRow("lower-case value") << "french" << true << "Yes"
                                      << "FRENCH" << Success << "FRENCH" << true;
}

void TestMainWindow::languageTable()
{
    QFETCH(QString, stored);
    QFETCH(bool, toFrench);
    QFETCH(QString, answer);
    QFETCH(QString, asked);
    QFETCH(QString, result);
    QFETCH(QString, storedAfter);
    QFETCH(bool, frenchAfter);

    // An empty column writes no key; the row then depends on init having cleared the settings.
    if (!stored.isEmpty())
        QSettings().setValue(QStringLiteral("Language"), stored);

    MainWindow w;
    // The window installs French while it is being constructed, and only for the exact value
    // "FRENCH".
    QCOMPARE(frenchInstalled(), stored == QLatin1String("FRENCH"));
    const QString menuFileBefore = w.findChild<QMenu*>("menuFile")->title();

    // The second answer closes the result box, if one follows the question.
    BoxAnswerer answerer(QStringList { answer, QStringLiteral("<close>") });
    // Every box is answered and recorded by the time trigger returns, so boxes() holds the whole
    // exchange.
    w.findChild<QAction*>(toFrench ? "actionFrench" : "actionEnglish")->trigger();

    const QList<BoxAnswerer::Box> boxes = answerer.boxes();
    if (asked.isEmpty()) {
        QCOMPARE(boxes.size(), 0);
    } else {
        QVERIFY(boxes.size() >= 1);
        QCOMPARE(boxes.at(0).icon, int(QMessageBox::Question));
        // After a French start the question is translated, so only the title, text and buttons of
        // an English question can be compared literally; otherwise just the bracketed language
        // word is checked.
        if (stored != QLatin1String("FRENCH")) {
            QCOMPARE(boxes.at(0).title, QStringLiteral("Change Language"));
            QCOMPARE(boxes.at(0).text, Question.arg(asked));
            QCOMPARE(boxes.at(0).buttons, (QStringList { "Yes", "No" }));
        } else {
            QVERIFY(boxes.at(0).text.contains(QStringLiteral("[<b>%1</b>]").arg(asked)));
        }
        if (result.isEmpty()) {
            QCOMPARE(boxes.size(), 1);
        } else {
            QCOMPARE(boxes.size(), 2);
            QCOMPARE(boxes.at(1).icon, int(QMessageBox::Information));
            // Built after the change: in the language now installed.
            QCOMPARE(boxes.at(1).text, QCoreApplication::translate("MainWindow", result.toUtf8().constData()));
            QCOMPARE(boxes.at(1).informativeText,
                     QCoreApplication::translate("MainWindow", RestartHint.toUtf8().constData()));
            if (frenchAfter)
                QVERIFY(boxes.at(1).text != result);
            QCOMPARE(boxes.at(1).buttons.size(), 1);
        }
    }
    // The setting is written only on Yes, in upper case.
    QCOMPARE(QSettings().value(QStringLiteral("Language")).toString(), storedAfter);
    QCOMPARE(frenchInstalled(), frenchAfter);
    // Qt's own texts go along with the program's.
    QCOMPARE(qtFrenchInstalled(), frenchAfter && qtFrenchAvailable());
    // The window keeps its language until the next start.
    QCOMPARE(w.findChild<QMenu*>("menuFile")->title(), menuFileBefore);
}

void TestMainWindow::frenchAtStartTranslatesMenus()
{
    QSettings().setValue(QStringLiteral("Language"), QStringLiteral("FRENCH"));
    {
        // Scoped so the window, and with it its translator, is destroyed before the check below.
        MainWindow w;
        QVERIFY(frenchInstalled());
        QCOMPARE(w.findChild<QMenu*>("menuFile")->title(), QStringLiteral("Fichier"));
        // Menu texts are translated, but the window title stays the application name.
        QCOMPARE(w.findChild<QAction*>("actionFrench")->text(), QStringLiteral("Français (Canada)"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Movra Maintenance Tool"));
    }
    // The translator goes with its window.
    QVERIFY(!frenchInstalled());

    QSettings().setValue(QStringLiteral("Language"), QStringLiteral("ENGLISH"));
    // With ENGLISH stored, the new window shows the English source texts.
    MainWindow english;
    QCOMPARE(english.findChild<QMenu*>("menuFile")->title(), QStringLiteral("File"));
}

void TestMainWindow::questionFollowsInstalledTranslation()
{
    // Changed to French in this run: the next question is already French.
    MainWindow w;
    {
        // Accepting installs French at once; the result box is the second box and is closed.
        BoxAnswerer answerer(QStringList { QStringLiteral("Yes"), QStringLiteral("<close>") });
        w.findChild<QAction*>("actionFrench")->trigger();
        QCOMPARE(answerer.boxes().size(), 2);
    }
    // The answer must be the French caption, because the question is already built with the
    // installed translation.
    BoxAnswerer answerer(QStringList { QStringLiteral("Non") });
    w.findChild<QAction*>("actionEnglish")->trigger();
    QCOMPARE(answerer.boxes().size(), 1);
    const BoxAnswerer::Box question = answerer.boxes().at(0);
    QCOMPARE(question.title, QCoreApplication::translate("MainWindow", "Change Language"));
    QVERIFY(question.title != QLatin1String("Change Language"));
    QCOMPARE(question.buttons, (QStringList { "Oui", "Non" }));
    QVERIFY(question.text.contains(QStringLiteral("[<b>ENGLISH</b>]")));
    // Answering Non leaves the stored value at FRENCH.
    QCOMPARE(QSettings().value(QStringLiteral("Language")).toString(), QStringLiteral("FRENCH"));
}

void TestMainWindow::qtTextsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("open");
    QTest::newRow("English") << "ENGLISH"
                             << "Cancel"
                             << "Open";
    // Canadian French, from Qt's French translation.
    QTest::newRow("French") << "FRENCH"
                            << "Annuler"
                            << "Ouvrir";
}

// The standard buttons of the update flow's boxes and the firmware file
// dialog are Qt's own texts; they follow the language the program runs in.
void TestMainWindow::qtTextsFollowTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, cancel);
    QFETCH(QString, open);
    // Without qtbase_fr, Qt's button captions cannot be French, so the French row would not test
    // anything.
    if (language == QLatin1String("FRENCH") && !qtFrenchAvailable())
        QSKIP("Qt's French translations are not installed (Debian: qt6-translations-l10n)");
    QVERIFY(m_environment.makeDesktopFolder());
    QSettings().setValue(QStringLiteral("Language"), language);
    MainWindow w;
    auto* widget = w.findChild<VEKUpdaterWidget*>();
    QVERIFY(widget);
    // The memory manager asks which part to update; a KZR410 opens the file dialog at once.
    QJsonObject catalogue { { QStringLiteral("Firmwares"), 1 } };
    for (int type : { 1, 7 })
        catalogue.insert(QString::number(type),
                         QJsonObject { { QStringLiteral("Version"), QJsonArray { QStringLiteral("9.9") } },
                                       { QStringLiteral("Filters"), QJsonArray { QStringLiteral("T*.hex") } } });
    widget->onNetworkReplyReceived(QJsonDocument(catalogue));
    Form form(widget);
    // Reports the device as connected, unhides its type row in the form and selects that row's
    // first child, so the manual update acts on that device.
    const auto select = [&](int type, const QString& name, const QString& uid) {
        widget->onDeviceConnectionStatusReceived(static_cast<nsUpdater::DeviceIdentifier>(type), name, uid, true);
        form.typeRow(type)->setHidden(false);
        form.tree->setCurrentItem(form.typeRow(type)->child(0));
    };

    select(7, QStringLiteral("EEPROM"), QStringLiteral("04D8-F57E-0102-05"));
    {
        // Cancelled by its caption, as the user reads it.
        DialogAnswerer user({ cancel });
        widget->onUpdateDeviceManuallyClicked();
        // Exactly one dialog appeared, and it was a message box, not a file dialog.
        QCOMPARE(user.seen.size(), 1);
        QCOMPARE(user.seen.first().kind, QStringLiteral("box"));
        QVERIFY2(user.seen.first().buttons.contains(cancel), qPrintable(user.seen.first().buttons.join(", ")));
    }
    // The first device is reported disconnected (last argument false) before the second one is
    // selected.
    widget->onDeviceConnectionStatusReceived(nsUpdater::EEPROMMemoryManager, QString(),
                                             QStringLiteral("04D8-F57E-0102-05"), false);

    select(1, QStringLiteral("KZR410"), QStringLiteral("04D8-F57E-0103-05"));
    // The dialog is answered with the caption the user would read in the running language.
    DialogAnswerer user({ cancel });
    widget->onUpdateDeviceManuallyClicked();
    QCOMPARE(user.seen.size(), 1);
    const DialogAnswerer::Seen& files = user.seen.first();
    QCOMPARE(files.kind, QStringLiteral("file"));
    QVERIFY2(files.buttons.contains(cancel) && files.buttons.contains(open), qPrintable(files.buttons.join(", ")));
    QCOMPARE(files.nameFilters, QStringList { QStringLiteral("T*.hex") });
    // The program's own texts keep their translation beside Qt's.
    QCOMPARE(w.findChild<QMenu*>("menuFile")->title(),
             language == QLatin1String("FRENCH") ? QStringLiteral("Fichier") : QStringLiteral("File"));
}

void TestMainWindow::closeLock()
{
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // While locked, close() returns false, and neither Exit nor the Close shortcut hides the
    // window.
    w.onDisableCloseBehaviorReceived(true);
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    w.findChild<QAction*>("actionExit")->trigger();
    QVERIFY(w.isVisible());
    QTest::keySequence(&w, QKeySequence::Close);
    QVERIFY(w.isVisible());

    w.onDisableCloseBehaviorReceived(false);
    // Once unlocked, Exit hides the window.
    w.findChild<QAction*>("actionExit")->trigger();
    QVERIFY(!w.isVisible());

    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keySequence(&w, QKeySequence::Close);
    QVERIFY(!w.isVisible());

    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Locking and then unlocking restores closing: the calls are not counted.
    w.onDisableCloseBehaviorReceived(true);
    w.onDisableCloseBehaviorReceived(false);
    QVERIFY(w.close());
}

void TestMainWindow::statusBarTimeout()
{
    MainWindow w;
    // 150 ms timeout; QTRY polls for up to 10 s until the message has been cleared.
    w.updateStatusBar(QStringLiteral("Movra device initialized"), 150);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Movra device initialized"));
    QTRY_VERIFY_WITH_TIMEOUT(w.statusBar()->currentMessage().isEmpty(), 10000);

    // Shown without a timeout, the message is still there after 300 ms; with 0 the next message
    // replaces it at once.
    w.updateStatusBar(QStringLiteral("stays"));
    QTest::qWait(300);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("stays"));
    w.updateStatusBar(QStringLiteral("next"), 0);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("next"));
}

// While the tabs show the local catalogues' versions, the notice stays in
// view whatever the status bar says; the server's catalogues end it.
void TestMainWindow::catalogueNoticeOutlastsStatusMessages()
{
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* widget = w.findChild<VEKUpdaterWidget*>();
    auto* notice = w.findChild<QLabel*>(QStringLiteral("lb_catalogueNotice"));
    QVERIFY(widget && notice);
    QVERIFY(!notice->isVisible());

    widget->onLocalCataloguesLoadedReceived();
    const QString text = QStringLiteral("The update server could not be reached: the versions shown are those of the "
                                        "program's local copies of the catalogues.");
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), text);
    // The notice's rectangle, in window coordinates, ends above the status bar, so status messages
    // never cover it.
    QVERIFY(QRect(notice->mapTo(&w, QPoint()), notice->size()).bottom() < w.statusBar()->geometry().top());

    // A device arriving and a failed transfer.
    auto infos = QSharedPointer<nsUpdater::DeviceCommunicationInfo>::create();
    infos->deviceType = 1;
    infos->motherboardVersion = QStringLiteral("1.0");
    infos->name = QStringLiteral("KZR410");
    infos->uid = QStringLiteral("04D8-F57E-0101-05");
    widget->onDeviceVersionReceived(infos);
    // A device arriving sets its own status message, and a network error replaces it, while the
    // notice text stays the same.
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Movra device initialized"));
    widget->onNetworkReplyInfosReceived(QStringLiteral("Connection refused"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Network Error : Connection refused"));
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), text);
    // Its message gone, the status bar is empty; the notice is still there.
    QTRY_VERIFY_WITH_TIMEOUT(w.statusBar()->currentMessage().isEmpty(), 20000);
    QVERIFY(notice->isVisible());

    // The server's firmware catalogue leaves the other tabs' local versions.
    widget->onNetworkReplyReceived(QJsonDocument(QJsonObject { { QStringLiteral("Firmwares"), 1 } }));
    QVERIFY(notice->isVisible());
    widget->onNetworkReplyReceived(
        QJsonDocument(QJsonObject { { QStringLiteral("Softwares"), 1 }, { QStringLiteral("Plugins"), 1 } }));
    // After the firmware reply, the software and plugin catalogues together hide the notice, and
    // no status message is left.
    QVERIFY(!notice->isVisible());
    QCOMPARE(w.statusBar()->currentMessage(), QString());
}

void TestMainWindow::aboutActionOpensAboutBox()
{
    MainWindow w;
    QString seen;
    bool modal = false;
    // The About box runs modally inside trigger, so this timer, polling every 10 ms from within
    // that event loop, records the box's title and whether it is modal with no parent, then closes
    // it.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget())) {
            seen = about->windowTitle();
            modal = about->isModal() && !about->parentWidget();
            about->close();
        }
    });
    poll.start(10);
    // Closes any modal widget still open after 5 s, so a box that does not show as an AboutDialog
    // cannot hang the test.
    QTimer::singleShot(5000, [] {
        if (QWidget* stuck = QApplication::activeModalWidget())
            stuck->close();
    });
    w.findChild<QAction*>("actionAbout")->trigger();
    QCOMPARE(seen, QStringLiteral("About Movra Maintenance Tool"));
    QVERIFY(modal);
}

void TestMainWindow::helpActionEntersWhatsThisMode()
{
    MainWindow w;
    QVERIFY(!QWhatsThis::inWhatsThisMode());
    // The Help action enters What's This mode; leaving it again keeps the later tests free of it.
    w.findChild<QAction*>("actionHelp_Content")->trigger();
    QVERIFY(QWhatsThis::inWhatsThisMode());
    QWhatsThis::leaveWhatsThisMode();
    QVERIFY(!QWhatsThis::inWhatsThisMode());
}

void TestMainWindow::styleFallsBackToFusion()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString sheetBefore = app->styleSheet();

    // A sheet that cannot be read leaves the Fusion style and keeps the application's existing
    // style sheet.
    nsUpdater::applyApplicationStyle(*app, QStringLiteral(":/no/such/style.qss"));
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    QCOMPARE(app->styleSheet(), sheetBefore);

    QTemporaryDir dir;
    QFile sheet(dir.filePath(QStringLiteral("style.qss")));
    QVERIFY(sheet.open(QIODevice::WriteOnly | QIODevice::Text));
    sheet.write("QWidget { background-color: #302F2F; }\n");
    sheet.close();
    nsUpdater::applyApplicationStyle(*app, sheet.fileName());
    // The file's content is applied unchanged as the application's style sheet.
    QCOMPARE(app->styleSheet(), QStringLiteral("QWidget { background-color: #302F2F; }\n"));
    // The application is shared by all tests, so the sheet is cleared again.
    app->setStyleSheet(QString());
}

// QTEST_MAIN creates the QApplication; the moc include is needed because a Q_OBJECT class is
// defined in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
