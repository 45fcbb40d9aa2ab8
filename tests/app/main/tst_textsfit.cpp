// Every text of the French window and of its three tabs fits the widget
// that shows it at the form's fixed width, measured with that widget's own
// font metrics, in the program's font and style sheet: a translation that is
// too long for a button, a label, a tab or a version pane fails here. (The
// English texts are the form's own; with the fallback font of a machine
// without Lato, "Check for server updates" lacks 2 px.)
#include "app/catalogue/NetworkCommunicator.h"
#include "app/main/ApplicationStyle.h"
#include "app/main/LanguageSettings.h"
#include "app/main/MainWindow.h"
#include "app/updater/VEKUpdaterWidget.h"
#include "tests/support/WidgetTestEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Drops every '&' mnemonic marker, so the measured width matches the drawn text. A literal "&&"
// loses both characters, so it is measured one '&' short.
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The width the text needs in the widget's font.
int textWidth(const QWidget* widget, const QString& text, Qt::TextFormat format = Qt::PlainText)
{
    // Rich text, or AutoText that Qt guesses is rich, is laid out in a QTextDocument with the
    // widget's font and no margin, and its ideal width is rounded up. Any other text is measured
    // as plain text.
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setDefaultFont(widget->font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        return qCeil(document.idealWidth());
    }
    return widget->fontMetrics().horizontalAdvance(plain(text));
}

// Where the style draws a push button's label.
int buttonTextRoom(const QPushButton* button)
{
    // Fills the style option from the button itself, including the default and auto-default
    // features the style may draw a frame for, so the contents rectangle matches the one the
    // button paints in.
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = QStyleOptionButton::None;
    if (button->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    // With an icon, the icon's width plus 4 px of spacing is taken off the room.
    if (!button->icon().isNull())
        room -= button->iconSize().width() + 4;
    return room;
}

int labelTextRoom(const QLabel* label)
{
    // The contents width minus the margin on both sides, and minus the indent only when it is
    // positive. A negative indent counts as 0.
    return label->contentsRect().width() - 2 * label->margin() - qMax(label->indent(), 0);
}

// Builds one failure line, for example pb_narrow "Fits": needs 120 px, has 70.
QString describe(const QWidget* widget, const QString& text, int needed, int room)
{
    return QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(widget->objectName(), text).arg(needed).arg(room);
}

// What a label cuts of its text, empty when nothing: one that wraps needs,
// at its width, the height of all its lines.
QString labelClipping(const QLabel* label)
{
    // A wrapping label's text width says nothing about clipping. heightForWidth at the label's
    // current width gives the height all its lines need, which is compared with the label's
    // height.
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed <= label->height())
            return QString();
        return QStringLiteral("%1 \"%2\": needs %3 px of height, has %4")
            .arg(label->objectName(), label->text())
            .arg(needed)
            .arg(label->height());
    }
    // A single-line label is measured in its own text format, so an AutoText label holding markup
    // is measured as laid-out HTML.
    const int needed = textWidth(label, label->text(), label->textFormat());
    const int room = labelTextRoom(label);
    return needed > room ? describe(label, label->text(), needed, room) : QString();
}

// A pane whose height the form limits must show its document without
// wrapping a line and without scrolling.
QStringList paneClippings(QTextBrowser* pane)
{
    QStringList found;
    QTextDocument* document = pane->document();
    // Asking for the document size forces the layout of every block, so each block's lineCount
    // below is current.
    document->documentLayout()->documentSize();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A block laid out on more than one line wraps at the pane's width.
        if (block.layout() && block.layout()->lineCount() > 1)
            found << QStringLiteral("%1: \"%2\" wraps").arg(pane->objectName(), block.text());
    }
    const int height = qCeil(document->size().height());
    // Compared with the viewport, not the widget, so the frame does not count as room for the
    // document.
    if (height > pane->viewport()->height())
        found << QStringLiteral("%1: document %2 px high, pane %3")
                     .arg(pane->objectName())
                     .arg(height)
                     .arg(pane->viewport()->height());
    return found;
}

void settle()
{
    // Three rounds, because delivering one batch of layout requests may post more, such as a
    // resized child's parent needing a new layout.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestTextsFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFrenchTextFits();
    void catalogueNoticeFits_data();
    void catalogueNoticeFits();
    void measureCatchesClipping();

private:
    // Makes one failure line for each visible push button whose text outruns its contents
    // rectangle, each visible non-empty label that clips, and each visible text browser with a
    // limited maximum height that wraps or overflows.
    static QStringList clippings(QWidget* page);

    WidgetTestEnvironment m_environment;
};

void TestTextsFit::initTestCase()
{
    // Set before any default QSettings is built, since a default QSettings takes its location from
    // these two names. The language keys written below go there.
    QCoreApplication::setOrganizationName(QStringLiteral("Movrane Inc."));
    QCoreApplication::setApplicationName(QStringLiteral("Movra Maintenance Tool"));
    QVERIFY(m_environment.setUp(WidgetTestEnvironment::IconColours::Program));
    // As start-up makes them: the application font and the dark style sheet.
    QApplication::setFont(QFont(QStringLiteral("Lato"), 8, QFont::Normal, false));
    nsUpdater::applyApplicationStyle(*qApp);
}

QStringList TestTextsFit::clippings(QWidget* page)
{
    QStringList found;
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (!button->isVisible())
            continue;
        const int needed = textWidth(button, button->text());
        const int room = buttonTextRoom(button);
        if (needed > room)
            found << describe(button, button->text(), needed, room);
    }
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QString clipped = labelClipping(label);
        if (!clipped.isEmpty())
            found << clipped;
    }
    for (QTextBrowser* pane : page->findChildren<QTextBrowser*>()) {
        if (pane->isVisible() && pane->maximumHeight() < QWIDGETSIZE_MAX)
            found << paneClippings(pane);
    }
    return found;
}

void TestTextsFit::everyFrenchTextFits()
{
    // Written before MainWindow is built. The tab text check below confirms that French took
    // effect.
    QSettings().setValue(nsUpdater::LanguageKey, nsUpdater::LanguageFrench);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // 590 px is the fixed form width that every text must fit.
    QCOMPARE(window.width(), 590);
    auto* tabs = window.findChild<VEKUpdaterWidget*>();
    QVERIFY(tabs);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Appareils"));
    QStringList found;

    const QFontMetrics menuMetrics = window.menuBar()->fontMetrics();
    // Each menu title is measured against the width the menu bar gives its action.
    for (QAction* action : window.menuBar()->actions()) {
        const int needed = menuMetrics.horizontalAdvance(plain(action->text()));
        const int room = window.menuBar()->actionGeometry(action).width();
        if (needed > room)
            found << describe(window.menuBar(), action->text(), needed, room);
    }
    QTabBar* bar = tabs->tabBar();
    // Each tab label is measured against its tab rectangle in the tab bar's own font.
    for (int i = 0; i < bar->count(); ++i) {
        const int needed = bar->fontMetrics().horizontalAdvance(plain(bar->tabText(i)));
        if (needed > bar->tabRect(i).width())
            found << describe(bar, bar->tabText(i), needed, bar->tabRect(i).width());
    }

    // The status line of each tab in each of its texts, with every version
    // pane shown, as a selected device shows them.
    const QStringList statuses { QString(),
                                 QCoreApplication::translate("VEKUpdaterWidget", "Update(s) not checked yet"),
                                 QCoreApplication::translate("VEKUpdaterWidget", "New version(s) available"),
                                 QCoreApplication::translate("VEKUpdaterWidget", "Already up-to-date") };
    // An empty status keeps each info label's own text, and the other statuses are set in turn.
    // Making each tab current shows its page, and clippings needs that because it skips hidden
    // widgets.
    for (const QString& status : statuses) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QWidget* page = tabs->widget(i);
            // Only labels whose object name starts with lb_infoUpdate get the status text.
            for (QLabel* label : page->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^lb_infoUpdate")))) {
                if (!status.isEmpty())
                    label->setText(status);
                label->show();
            }
            for (QTextBrowser* pane : page->findChildren<QTextBrowser*>())
                pane->show();
            // Lets new texts and shown panes resize their layouts before anything is measured.
            settle();
            found << clippings(page);
        }
    }
    // Widgets the status does not touch fail the same way in every round, so duplicate lines are
    // kept once.
    found.removeDuplicates();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void TestTextsFit::catalogueNoticeFits_data()
{
    // Each language has three events. The notice is compared exactly, after %1 is replaced by the
    // local catalogue folder.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("notice"); // %1: the local catalogue folder
    QTest::newRow("English, unreachable") << nsUpdater::LanguageEnglish << "unreachable"
                                          << "The update server could not be reached: the versions shown are those of "
                                             "the program's local copies of the catalogues.";
    QTest::newRow("French, unreachable") << nsUpdater::LanguageFrench << "unreachable"
                                         << QStringLiteral("Le serveur de mises à jour est injoignable : les versions "
                                                           "affichées sont celles des copies locales des catalogues du "
                                                           "programme.");
    QTest::newRow("English, not a catalogue")
        << nsUpdater::LanguageEnglish << "not a catalogue"
        << "The update server's answer was not a catalogue: the versions shown are those of the program's local "
           "copies of the catalogues.";
    QTest::newRow("French, not a catalogue")
        << nsUpdater::LanguageFrench << "not a catalogue"
        << QStringLiteral("La réponse du serveur de mises à jour n'était pas un catalogue : les versions affichées "
                          "sont celles des copies locales des catalogues du programme.");
    QTest::newRow("English, copies missing")
        << nsUpdater::LanguageEnglish << "copies missing"
        << "The local copies of the catalogues were not found (looked for firmwares_admin.json, softwares.json, "
           "plugins.json in %1): the versions they give cannot be shown.";
    QTest::newRow("French, copies missing")
        << nsUpdater::LanguageFrench << "copies missing"
        << QStringLiteral("Les copies locales des catalogues sont introuvables (recherche de firmwares_admin.json, "
                          "softwares.json, plugins.json dans %1) : leurs versions ne peuvent pas être affichées.");
}

// The notices about the catalogues are read whole at the window's default
// size, between the tabs and the status bar, and the tabs' panes keep their
// room beside them. Coming and going, a notice moves nothing of the tabs: a
// click aimed at a button a moment before lands on it still.
void TestTextsFit::catalogueNoticeFits()
{
    QFETCH(QString, language);
    QFETCH(QString, event);
    QFETCH(QString, notice);
    // The folder is inserted with native separators before comparison.
    if (notice.contains(QLatin1String("%1")))
        notice = notice.arg(QDir::toNativeSeparators(NetworkCommunicator::localCatalogueFolder()));
    QSettings().setValue(nsUpdater::LanguageKey, language);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* tabs = window.findChild<VEKUpdaterWidget*>();
    QVERIFY(tabs);
    settle();

    // Where each tab's buttons and trees are, each tab shown in turn.
    const auto controls = [&] {
        QStringList found;
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            settle();
            QList<QWidget*> widgets;
            for (QPushButton* button : tabs->widget(i)->findChildren<QPushButton*>())
                widgets << button;
            for (QTreeWidget* tree : tabs->widget(i)->findChildren<QTreeWidget*>())
                widgets << tree;
            for (QWidget* widget : widgets) {
                const QRect shown(widget->mapTo(&window, QPoint()), widget->size());
                found << QStringLiteral("%1 at %2,%3 %4x%5")
                             .arg(widget->objectName())
                             .arg(shown.x())
                             .arg(shown.y())
                             .arg(shown.width())
                             .arg(shown.height());
            }
        }
        tabs->setCurrentIndex(0);
        settle();
        return found;
    };
    const QStringList before = controls();
    // At least 9 controls are required, so an empty list cannot make before and after equal.
    QVERIFY(before.size() >= 9);

    // "copies missing" goes through the local catalogue info slot, with the missing-files text
    // built for all local catalogue names. The other two events pass a fallback cause.
    if (event == QLatin1String("copies missing"))
        tabs->onLocalCatalogueInfosReceived(
            NetworkCommunicator::missingLocalCataloguesText(NetworkCommunicator::localCatalogueNames()),
            NetworkCommunicator::localCatalogueNames());
    else
        tabs->onLocalCataloguesLoadedReceived(event == QLatin1String("unreachable")
                                                  ? NetworkCommunicator::FallbackCause::ServerUnreachable
                                                  : NetworkCommunicator::FallbackCause::NotACatalogue);
    settle();
    // The window keeps its 590 by 800 size: the notice must not grow it.
    QCOMPARE(window.size(), QSize(590, 800));

    auto* label = window.findChild<QLabel*>(QStringLiteral("lb_catalogueNotice"));
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->text(), notice);
    const QRect shown(label->mapTo(&window, QPoint()), label->size());
    // The notice must lie inside the window, above the status bar, and below the tab widget's last
    // pixel row (its top plus height minus 1).
    QVERIFY(window.rect().contains(shown));
    QVERIFY(shown.bottom() < window.statusBar()->geometry().top());
    QVERIFY(shown.top() > tabs->mapTo(&window, QPoint()).y() + tabs->height() - 1);
    // A wrapping notice must need no more height than it has; a single-line notice must need no
    // more width.
    QCOMPARE(labelClipping(label), QString());
    // Its text needs the room it has, no more: all of it is in view.
    QVERIFY(label->fontMetrics()
                .boundingRect(label->contentsRect(), Qt::TextWordWrap | label->alignment(), label->text())
                .bottom()
            <= label->contentsRect().bottom());

    QStringList found;
    // With the notice shown, each height-limited pane of every tab must still show its document
    // without wrapping or scrolling.
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        settle();
        for (QTextBrowser* pane : tabs->widget(i)->findChildren<QTextBrowser*>()) {
            if (pane->isVisible() && pane->maximumHeight() < QWIDGETSIZE_MAX)
                found << paneClippings(pane);
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    tabs->setCurrentIndex(0);
    settle();

    // The notice came: nothing moved.
    QCOMPARE(controls(), before);

    // The server's catalogues end it: nothing moves either.
    tabs->onNetworkReplyReceived(QJsonDocument(QJsonObject {
        { QStringLiteral("Firmwares"), 1 }, { QStringLiteral("Softwares"), 1 }, { QStringLiteral("Plugins"), 1 } }));
    settle();
    QVERIFY(!label->isVisible());
    QCOMPARE(controls(), before);
}

// The measure sees a text that its button or label cuts, and a pane that
// wraps or overflows.
void TestTextsFit::measureCatchesClipping()
{
    // Each widget is built to fail one check: an 80 px button with a long text, and a 60 px
    // single-line label. There is also a 90 px browser limited to 40 px whose bold caption wraps
    // and whose paragraphs overflow, plus a wrapping label 20 px high.
    QWidget page;
    page.resize(200, 200);
    auto* button = new QPushButton(QStringLiteral("A text far too long for the narrow button it sits on"), &page);
    button->setObjectName(QStringLiteral("pb_narrow"));
    button->setGeometry(0, 0, 80, 30);
    auto* label = new QLabel(QStringLiteral("A label far too long for its place"), &page);
    label->setObjectName(QStringLiteral("lb_narrow"));
    label->setGeometry(0, 40, 60, 20);
    auto* pane = new QTextBrowser(&page);
    pane->setObjectName(QStringLiteral("textBrowser_narrow"));
    pane->setMaximumHeight(40);
    pane->setGeometry(0, 70, 90, 40);
    pane->setHtml(QStringLiteral("<p><b>A caption that wraps</b></p><p>one</p><p>two</p>"));
    auto* wrapped = new QLabel(QStringLiteral("A wrapping label with more lines than its height shows"), &page);
    wrapped->setObjectName(QStringLiteral("lb_wrapped"));
    wrapped->setWordWrap(true);
    wrapped->setGeometry(100, 40, 60, 20);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    settle();

    const QString found = clippings(&page).join(QLatin1Char('\n'));
    QVERIFY2(found.contains(QStringLiteral("pb_narrow")), qPrintable(found));
    QVERIFY2(found.contains(QStringLiteral("lb_narrow")), qPrintable(found));
    QVERIFY2(found.contains(QStringLiteral("textBrowser_narrow: \"A caption that wraps\" wraps")), qPrintable(found));
    // Only the pane's height line contains "px high", so this checks the overflow case separately
    // from the wrap case.
    QVERIFY2(found.contains(QStringLiteral("px high")), qPrintable(found));
    QVERIFY2(found.contains(QStringLiteral("lb_wrapped")), qPrintable(found));

    // Each widget then gets room: 190 px widths, a 60 px high wrapping label, and no height limit
    // on the pane, so clippings skips it. Nothing may be reported, so the measures do not flag
    // widgets that fit.
    button->setGeometry(0, 0, 190, 30);
    button->setText(QStringLiteral("Fits"));
    label->setGeometry(0, 40, 190, 20);
    label->setText(QStringLiteral("Fits"));
    pane->setMaximumHeight(QWIDGETSIZE_MAX);
    wrapped->setGeometry(0, 120, 190, 60);
    settle();
    QCOMPARE(clippings(&page), QStringList());
}

QTEST_MAIN(TestTextsFit)
#include "tst_textsfit.moc"
