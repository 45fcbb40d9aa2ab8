/*
 * Builds the main window around the updater widget and a wrapping notice label. At start it
 * installs the French translators if the stored language asks for them, and on request it switches
 * the stored language. The updater widget drives the window through signals: status messages go to
 * the status bar, a close-lock flag makes closeEvent refuse to close, and catalogue notices show
 * in the label, whose height is reserved up front. Both translators belong to the window but are
 * installed into the application, so they must stay alive while installed.
 */
#include "app/main/MainWindow.h"
#include "ui_MainWindow.h"

#include "app/dialogs/AboutDialog.h"
#include "app/main/ApplicationIdentity.h"
#include "app/main/LanguageSettings.h"
#include "app/updater/VEKUpdaterWidget.h"
#include "icons/IconFont.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QWhatsThis>

namespace {

// Made before any translation is installed; translated again where shown.
const char* const ChangeLanguageTitle = QT_TRANSLATE_NOOP("MainWindow", "Change Language");
const char* const ChangeLanguageQuestion =
    QT_TRANSLATE_NOOP("MainWindow", "Are you sure you what to change language to [<b>%1</b>] ?");
const char* const YesButtonText = QT_TRANSLATE_NOOP("MainWindow", "Yes");
const char* const NoButtonText = QT_TRANSLATE_NOOP("MainWindow", "No");
const char* const LanguageChangedText = QT_TRANSLATE_NOOP("MainWindow", "<b>Language changed successfully!</b>");
const char* const RestartHintText = QT_TRANSLATE_NOOP("MainWindow", "Restart the application to apply changes.");
const char* const LanguageFailedText = QT_TRANSLATE_NOOP("MainWindow", "<b>Could not change language!</b>");
const char* const LanguageFailedDetail =
    QT_TRANSLATE_NOOP("MainWindow", "An unexpected error happen while trying to changes language.");

const int ExitGlyph = 0xF00D;     // "times"
const int HelpGlyph = 0xF128;     // "question"
const int AboutGlyph = 0xF129;    // "info"
const int LanguageGlyph = 0xF57D; // "globe-americas"

// Where the status bar begins its messages.
const int NoticeMargin = 6;

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , QWidgetWithAccessToIconFont()
    , ui(new Ui::MainWindow)
    , translator()
    , qtTranslator()
    , catalogueNotice(nullptr)
    , closeDisabled(false)
{
    ui->setupUi(this);
    initialize();
}

// The Ui object only holds pointers into the window's widget tree, so deleting it frees no widget.
// The updater widget sits in viewContainer and so in that tree. Its shared pointer deletes it
// here, before the QMainWindow destructor deletes the remaining children, so it leaves the tree
// first and is not deleted twice.
MainWindow::~MainWindow()
{
    delete ui;
    updaterWidget.reset();
}

void MainWindow::initialize()
{
    QSettings settings;
    // Only the exact stored value FRENCH picks French; no value or any other value picks English.
    // If the French file fails to load, neither translator is installed and the window stays
    // English with no message.
    if (settings.value(nsUpdater::LanguageKey).toString() == nsUpdater::LanguageFrench) {
        if (translator.load(nsUpdater::FrenchTranslationResource)) {
            installQtTranslation();
            QCoreApplication::installTranslator(&translator);
        }
    } else {
        QCoreApplication::removeTranslator(&translator);
    }
    // Runs after the translators are set, so the form built by setupUi shows its texts in the
    // chosen language.
    ui->retranslateUi(this);
    setWindowTitle(nsUpdater::applicationDisplayName());

    // Without an icon font the four entries get no icon; the shortcuts and connections below are
    // set either way.
    if (const QSharedPointer<IconFont> icons = iconFontInstance()) {
        ui->actionExit->setIcon(icons->makeIcon(0, ExitGlyph, QVariantMap()));
        ui->actionHelp_Content->setIcon(icons->makeIcon(0, HelpGlyph, QVariantMap()));
        ui->actionAbout->setIcon(icons->makeIcon(0, AboutGlyph, QVariantMap()));
        ui->menuLanguage->setIcon(icons->makeIcon(0, LanguageGlyph, QVariantMap()));
    }
    ui->actionExit->setShortcut(QKeySequence::Close);
    ui->actionHelp_Content->setShortcut(QKeySequence::WhatsThis);

    connect(ui->actionExit, &QAction::triggered, this, &MainWindow::onActionExitTriggered);
    connect(ui->actionHelp_Content, &QAction::triggered, this, &MainWindow::onActionHelpTriggered);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::onActionAboutTriggered);
    connect(ui->actionEnglish, &QAction::triggered, this, &MainWindow::onActionEnglishTriggered);
    connect(ui->actionFrench, &QAction::triggered, this, &MainWindow::onActionFrenchTriggered);

    updaterWidget.reset(new VEKUpdaterWidget);
    ui->viewContainer->addWidget(updaterWidget.data());
    connect(updaterWidget.data(), &VEKUpdaterWidget::sendMessageToStatusBar, this, &MainWindow::updateStatusBar);
    connect(updaterWidget.data(), &VEKUpdaterWidget::sendDisableCloseBehavior, this,
            &MainWindow::onDisableCloseBehaviorReceived);

    // A status message would cover a notice that must stay in view, and the
    // status bar holds one line, too short for it: it wraps above the bar.
    catalogueNotice = new QLabel(ui->centralwidget);
    catalogueNotice->setObjectName(QStringLiteral("lb_catalogueNotice"));
    catalogueNotice->setWordWrap(true);
    catalogueNotice->setTextFormat(Qt::PlainText);
    catalogueNotice->setContentsMargins(NoticeMargin, NoticeMargin, NoticeMargin, 0);
    // Its room is kept while it is hidden: coming and going, it moves
    // nothing of the tabs.
    QSizePolicy policy = catalogueNotice->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    catalogueNotice->setSizePolicy(policy);
    catalogueNotice->hide();
    ui->verticalLayout->addWidget(catalogueNotice);
    reserveCatalogueNoticeRoom();
    // The notice as high as its lines; the tabs take the rest.
    ui->verticalLayout->setStretch(0, 1);
    connect(updaterWidget.data(), &VEKUpdaterWidget::sendLocalCataloguesNotice, this,
            &MainWindow::onLocalCataloguesNoticeReceived);
}

// The last translator installed is asked first: Qt's goes in before the
// program's. Without Qt's translations on the machine, Qt's texts stay English.
void MainWindow::installQtTranslation()
{
    if (qtTranslator.load(nsUpdater::FrenchLocale, nsUpdater::QtTranslationName, QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
}

// As high as the tallest notice the widget may show in this run, at the
// window's fixed width, in the style it is drawn in. A notice taller still
// (several at once) takes more room when it comes.
void MainWindow::reserveCatalogueNoticeRoom()
{
    // Polishing first applies the style's font and margins, so the heights measured below are the
    // ones the label will be drawn with.
    catalogueNotice->ensurePolished();
    int height = 0;
    for (const QString& notice : VEKUpdaterWidget::possibleCatalogueNotices()) {
        catalogueNotice->setText(notice);
        // Word wrap makes heightForWidth depend on the text; for example, notices measuring 34 and
        // 51 pixels at the window's width reserve 51.
        height = qMax(height, catalogueNotice->heightForWidth(width()));
    }
    // Cleared and hidden, the label still keeps this minimum height, so a later notice that fits
    // moves nothing.
    catalogueNotice->clear();
    catalogueNotice->setMinimumHeight(height);
}

void MainWindow::updateStatusBar(const QString& message, int timeout)
{
    ui->statusbar->showMessage(message, timeout);
}

void MainWindow::onDisableCloseBehaviorReceived(bool disable)
{
    closeDisabled = disable;
}

void MainWindow::onLocalCataloguesNoticeReceived(const QString& notice)
{
    catalogueNotice->setText(notice);
    catalogueNotice->setVisible(!notice.isEmpty());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Every close request comes through here, the Exit action's close() as much as the title
    // bar's. While the lock is set, all of them are refused until the updater lifts it.
    if (closeDisabled)
        event->ignore();
    else
        event->accept();
}

void MainWindow::onActionExitTriggered(bool checked)
{
    Q_UNUSED(checked)
    close();
}

void MainWindow::onActionHelpTriggered(bool checked)
{
    Q_UNUSED(checked)
    QWhatsThis::enterWhatsThisMode();
}

void MainWindow::onActionAboutTriggered(bool checked)
{
    Q_UNUSED(checked)
    AboutDialog dialog;
    dialog.exec();
}

void MainWindow::onActionEnglishTriggered(bool checked)
{
    Q_UNUSED(checked)
    changeLanguage(false);
}

void MainWindow::onActionFrenchTriggered(bool checked)
{
    Q_UNUSED(checked)
    changeLanguage(true);
}

void MainWindow::changeLanguage(bool toFrench)
{
    // Compared with the stored value, so picking the stored language does nothing. With no value
    // stored, even English asks first.
    const QString requested = toFrench ? nsUpdater::LanguageFrench : nsUpdater::LanguageEnglish;
    QSettings settings;
    if (settings.value(nsUpdater::LanguageKey).toString() == requested)
        return;

    QMessageBox question;
    question.setWindowTitle(tr(ChangeLanguageTitle));
    question.setIcon(QMessageBox::Question);
    // %1 is the stored key itself, FRENCH or ENGLISH, not a translated name.
    question.setText(tr(ChangeLanguageQuestion).arg(requested));
    QPushButton* yes = question.addButton(tr(YesButtonText), QMessageBox::AcceptRole);
    question.addButton(tr(NoButtonText), QMessageBox::RejectRole);
    question.exec();
    // Answering No, or closing the box any other way, leaves the translators and the setting as
    // they were.
    if (question.clickedButton() != yes)
        return;

    bool success = false;
    if (toFrench) {
        // Nothing is retranslated here, so widgets built earlier keep their texts until restart,
        // which the result box asks for. The result box is built after the change and already
        // comes in the new language.
        if (translator.load(nsUpdater::FrenchTranslationResource)) {
            installQtTranslation();
            success = QCoreApplication::installTranslator(&translator);
            // Stored only when the file loaded; a failed load keeps the old setting and reports
            // failure.
            settings.setValue(nsUpdater::LanguageKey, nsUpdater::LanguageFrench);
        }
    } else {
        // Whether it was installed or not, English is what runs now.
        QCoreApplication::removeTranslator(&translator);
        // Qt's own texts go back to English too. Removing a translator that is not installed has
        // no effect.
        QCoreApplication::removeTranslator(&qtTranslator);
        success = true;
        settings.setValue(nsUpdater::LanguageKey, nsUpdater::LanguageEnglish);
    }

    QMessageBox result;
    result.setWindowTitle(tr(ChangeLanguageTitle));
    result.setStandardButtons(QMessageBox::Ok);
    if (success) {
        result.setIcon(QMessageBox::Information);
        result.setText(tr(LanguageChangedText));
        result.setInformativeText(tr(RestartHintText));
    } else {
        result.setIcon(QMessageBox::Critical);
        result.setText(tr(LanguageFailedText));
        result.setInformativeText(tr(LanguageFailedDetail));
    }
    result.exec();
}
