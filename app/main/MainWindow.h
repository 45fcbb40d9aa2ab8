#pragma once

#include "icons/QWidgetWithAccessToIconFont.h"

#include <QMainWindow>
#include <QSharedPointer>
#include <QTranslator>

class QLabel;
class VEKUpdaterWidget;

namespace Ui {
class MainWindow;
}

// The program's only top-level window: menus, language choice, status bar
// and the close lock the updater sets while an operation runs.
class MainWindow : public QMainWindow, public QWidgetWithAccessToIconFont
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

public slots:
    void updateStatusBar(const QString& message, int timeout = 0);
    void onDisableCloseBehaviorReceived(bool disable);
    // Shown whole above the status bar, beside its messages, in room kept
    // for it; empty hides it.
    void onLocalCataloguesNoticeReceived(const QString& notice);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onActionExitTriggered(bool checked = false);
    void onActionHelpTriggered(bool checked = false);
    void onActionAboutTriggered(bool checked = false);
    void onActionEnglishTriggered(bool checked = false);
    void onActionFrenchTriggered(bool checked = false);

private:
    void initialize();
    void changeLanguage(bool toFrench);
    // Installs Qt's own French texts, searched after the program's.
    void installQtTranslation();
    // Keeps room for the catalogue notice, whether it is shown or not.
    void reserveCatalogueNoticeRoom();

    Ui::MainWindow* ui;
    QTranslator translator;
    QTranslator qtTranslator;
    QSharedPointer<VEKUpdaterWidget> updaterWidget;
    QLabel* catalogueNotice;
    bool closeDisabled;
};
