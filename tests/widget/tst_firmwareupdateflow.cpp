/*
 * Runs the Devices-tab firmware update of VEKUpdaterWidget as a Qt Test case by calling its public
 * slots directly and answering every box, choice and file dialog from a script. Each test builds a
 * fresh widget, feeds it a generated catalogue and one or more device reports, and selects a
 * device row. It then presses an update path or delivers a download or updater report. Finally it
 * checks what the widget sends out: request addresses, file-dialog name filters, status-bar
 * messages, box texts and the close-lock signal. Data-driven tests pair a `_data` table with a
 * body that fetches its columns, so each table row runs as its own case. Signal spies are mostly
 * attached after setup, so they count only what the step under test emits.
 */
#include "app/catalogue/UpdaterInformationHandler.h"
#include "app/updater/VEKUpdaterWidget.h"
#include "firmware/core/FirmwareTypes.h"
#include "tests/support/WidgetFixtures.h"
#include "tests/support/WidgetTestEnvironment.h"

#include <QtTest>

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonObject>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTextBrowser>

using nsUpdater::DeviceIdentifier;

namespace {

// Every address of the test catalogue is on the loopback interface, so a
// download the widget asks for goes nowhere else.
QString url(int type, int position)
{
    return QStringLiteral("https://127.0.0.1:9/fw/T%1_%2.hex").arg(type).arg(position);
}

// Builds the same wildcard that the catalogue lists under Filters. For example, type 0 and
// position 2 give T0_f2*.hex. A table row that expects filter(0, 2) therefore asserts that the
// widget picked the third catalogue filter of type 0.
QString filter(int type, int position)
{
    return QStringLiteral("T%1_f%2*.hex").arg(type).arg(position);
}

// Five addresses and three filters for every device type; entry "17" also
// gives the two motherboard addresses.
QJsonDocument catalogue()
{
    // Besides one object per type, the root holds a Firmwares key set to 1. onePressOneFlow copies
    // this root and replaces only one type's URLS, so every other entry stays as built here.
    QJsonObject root { { QStringLiteral("Firmwares"), 1 } };
    // Covers type numbers 0 through 25 inclusive, 26 entries in all. Every type number used by the
    // tables, the highest being 25, finds an entry; a row for a larger number would find none.
    for (int type = 0; type <= 25; ++type) {
        // Positions 0 to 4, so a row expecting url(t, 4) checks that the widget took the last
        // address listed for its type, and url(t, 0) the first.
        QJsonArray urls;
        for (int i = 0; i < 5; ++i)
            urls.append(url(type, i));
        QJsonArray filters;
        for (int i = 0; i < 3; ++i)
            filters.append(filter(type, i));
        // Each entry is keyed by its type number in decimal, such as "17". Every type carries the
        // single version 9.9, which is the figure reportOlderYlqsa's 1.0 is compared against.
        root.insert(QString::number(type),
                    QJsonObject { { QStringLiteral("Version"), QJsonArray { QStringLiteral("9.9") } },
                                  { QStringLiteral("URLS"), urls },
                                  { QStringLiteral("Filters"), filters } });
    }
    return QJsonDocument(root);
}

// Expected box texts are compared verbatim, <b> markup included, so rewording a box in the widget
// means changing these constants too.
const QString WrongPort = QStringLiteral("<b>Device not connected to the correct port.</b>");
const QString NoDevice = QStringLiteral("<b>No instrument that this program updates is connected.</b>");
const QString NoSelection = QStringLiteral("<b>No device is selected.</b>");
// A press that starts nothing holds the window only while it is handled.
bool lockFreedAfterPress(const QSignalSpy& lock)
{
    // Accepts exactly two histories: no emission at all, or exactly two emissions, true then
    // false. A lone true, or true, false, true, fails. This catches a press that leaves the window
    // locked or locks it again after releasing it.
    return lock.isEmpty() || (lock.size() == 2 && lock.first().at(0).toBool() && !lock.last().at(0).toBool());
}

// The last box that motherboardStepEndsWithoutUpdate expects when a manual motherboard step after
// the channels updates nothing.
const QString MotherboardNotUpdated =
    QStringLiteral("<b>The channel(s) were updated, but the motherboard was not.</b>");

} // namespace

// The firmware update from the Devices tab, driven through the widget's
// slots and dialogs without any transport: which address or file filters
// each device type ends with, the result boxes and the close lock.
class TestFirmwareUpdateFlow : public QObject
{
    Q_OBJECT

private:
    // Prepared once in initTestCase and shared by every test. filePath gives the paths where tests
    // create the firmware files they then choose through the file dialogs.
    WidgetTestEnvironment m_environment;
    // Receives the http and https URLs that QDesktopServices routes to it. Tests clear `opened`
    // before a press, so the list holds only the pages that press opened.
    UrlCatcher m_pages;

    // A widget with the catalogue and one device of the type, selected.
    static QTreeWidgetItem* selectDevice(VEKUpdaterWidget& widget, int type, const QString& name, const QString& uid)
    {
        // The catalogue goes in before the connection report, so the device is added to a widget
        // that already knows the addresses and filters for its type.
        widget.onNetworkReplyReceived(catalogue());
        widget.onDeviceConnectionStatusReceived(static_cast<DeviceIdentifier>(type), name, uid, true);
        Form form(&widget);
        QTreeWidgetItem* typeRow = form.typeRow(type);
        // The type row is forced visible so that its child can be made current. The helper does
        // not rely on the widget having shown the row itself after the connection report.
        typeRow->setHidden(false);
        // The last child is the device just reported, because the connection above is the most
        // recent one for this type.
        QTreeWidgetItem* row = typeRow->child(typeRow->childCount() - 1);
        form.tree->setCurrentItem(row);
        return row;
    }

    // A YLQSA Gen2 with an older firmware than the catalogue's: once its row
    // is selected, both buttons may be pressed.
    static void reportOlderYlqsa(VEKUpdaterWidget& widget, const QString& uid)
    {
        // Only the motherboard version is a real figure; the channel and bootloader versions are
        // N/A. The comparison that makes the device older therefore rests on 1.0 against the
        // catalogue's 9.9.
        auto infos = QSharedPointer<nsUpdater::DeviceCommunicationInfo>::create();
        infos->deviceType = nsUpdater::YLQSAGen2;
        infos->motherboardVersion = QStringLiteral("1.0");
        infos->channelVersion = infos->bootloaderVersion = QStringLiteral("N/A");
        infos->name = QStringLiteral("YLQSA Gen2");
        infos->uid = uid;
        // No connection-status call comes before this. onePressOneFlow and selectedRowGoesAway
        // rely on this report alone to create the row, since they select
        // typeRow(YLQSAGen2)->child(0) right after it.
        widget.onDeviceVersionReceived(infos);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_environment.setUp());
        // The file dialogs start there; a folder that is missing would not be taken.
        QVERIFY(m_environment.makeDesktopFolder());
        // Any http or https page that the widget opens through QDesktopServices calls m_pages's
        // openUrl slot instead of a browser. cameraPageWithoutBrowser swaps the https handler for
        // a moment and restores it.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_pages, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_pages, "openUrl");
    }

    void cleanupTestCase()
    {
        // The handlers point at m_pages, which belongs to this test object, so they are removed
        // before the object goes away.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    void serverAddress_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("address"); // empty: nothing is downloaded

        // The uid shared by every USB row. The one network row uses an IP address instead: the
        // same type 11 then gets the wrong-port box and no download, while with this uid it
        // downloads url(11, 0).
        const QString usb = QStringLiteral("04D8-F57E-0102-05");
        // No device listed by the firmware updater: the joint's product id is not 0xF676.
        QTest::newRow("joint") << 0 << "HLX58" << usb << QStringList() << url(0, 4);
        QTest::newRow("KZR410") << 1 << "KZR410" << usb << QStringList() << url(1, 0);
        QTest::newRow("zuvo") << 24 << "Zuvo" << usb << QStringList() << url(24, 0);
        // In rows with answers, each answer is given to the widget's choice boxes in turn. The
        // bootloader answered GQZ3 KAVOR ends with its own type's second address, url(3, 1), not
        // with an address from the GQZ3 KAVOR entry.
        QTest::newRow("bootloader, GQZ3 KAVOR")
            << 3 << "Bootloader" << usb << QStringList { "GQZ3 KAVOR" } << url(3, 1);
        // Type 20 takes its address from the answer. GQZ3 leads to position 0 and TV720 to
        // position 4, and Cancel downloads nothing.
        QTest::newRow("USB3, GQZ3") << 20 << "FX3" << usb << QStringList { "GQZ3" } << url(20, 0);
        QTest::newRow("USB3, TV720") << 20 << "FX3" << usb << QStringList { "TV720" } << url(20, 4);
        QTest::newRow("USB3, cancel") << 20 << "FX3" << usb << QStringList { "Cancel" } << QString();
        QTest::newRow("channels, photometry") << 5 << "Channels" << usb << QStringList { "Photometry" } << url(5, 1);
        QTest::newRow("channels, microscope") << 5 << "Channels" << usb << QStringList { "Microscope" } << url(5, 4);
        QTest::newRow("channels, cancel") << 5 << "Channels" << usb << QStringList { "Cancel" } << QString();
        QTest::newRow("memory manager") << 7 << "EEPROM" << usb << QStringList() << url(7, 4);
        QTest::newRow("light source") << 15 << "LightSource" << usb << QStringList() << url(15, 4);
        // The single OK closes the wrong-port box; serverAddress checks that box's text whenever
        // the first answer is OK.
        QTest::newRow("GQZ") << 10 << "GQZ" << usb << QStringList { "OK" } << QString();
        QTest::newRow("GQZ2 over the network") << 11 << "GQZ2"
                                               << "192.168.1.20" << QStringList { "OK" } << QString();
        QTest::newRow("GQZ2 over USB") << 11 << "GQZ2" << usb << QStringList() << url(11, 0);
        QTest::newRow("GQZ3, motherboard") << 12 << "GQZ3" << usb << QStringList { "Motherboard" } << url(12, 0);
        QTest::newRow("GQZ3, channels") << 12 << "GQZ3" << usb << QStringList { "Channels" } << url(12, 4);
        QTest::newRow("GQZ3 KAVOR, cancel") << 13 << "GQZ3 KAVOR" << usb << QStringList { "Cancel" } << QString();
        QTest::newRow("KAVOR, motherboard") << 16 << "KAVOR" << usb << QStringList { "Motherboard" } << url(16, 0);
        QTest::newRow("KAVOR, channels") << 16 << "KAVOR" << usb << QStringList { "Channels" } << url(16, 3);
        // The console's motherboard is downloaded from type 17's entry, position 1, not from its
        // own type 8, so one device type can read another's catalogue entry.
        QTest::newRow("console, motherboard")
            << 8 << "EP Console" << usb << QStringList { "Motherboard" } << url(17, 1);
        // The FP console row, type 9, checks only that cancelling the first question downloads
        // nothing.
        QTest::newRow("console, cancel") << 9 << "FP Console" << usb << QStringList { "Cancel" } << QString();
        // A motherboard row needs two answers, the part and then the device family. Console (1st
        // Gen.) leads to url(17, 1) and LightSource (1st Gen.) to url(17, 0).
        QTest::newRow("motherboard, console")
            << 17 << "Motherboard" << usb << QStringList { "Motherboard", "Console (1st Gen.)" } << url(17, 1);
        QTest::newRow("motherboard, light source")
            << 17 << "Motherboard" << usb << QStringList { "Motherboard", "LightSource (1st Gen.)" } << url(17, 0);
        QTest::newRow("motherboard, which device cancelled")
            << 17 << "Motherboard" << usb << QStringList { "Motherboard", "Cancel" } << QString();
        // Choosing the channels, then a family, takes the family's own entry instead of type 17's:
        // KAVOR (2nd Gen.) gives url(16, 4) and LightSource gives url(15, 4).
        QTest::newRow("motherboard channels, KAVOR")
            << 17 << "Motherboard" << usb << QStringList { "Channels", "KAVOR (2nd Gen.)" } << url(16, 4);
        QTest::newRow("motherboard channels, light source")
            << 17 << "Motherboard" << usb << QStringList { "Channels", "LightSource (1st Gen.)" } << url(15, 4);
        QTest::newRow("motherboard channels, cancel")
            << 17 << "Motherboard" << usb << QStringList { "Channels", "Cancel" } << QString();
        QTest::newRow("motherboard, cancel") << 17 << "Motherboard" << usb << QStringList { "Cancel" } << QString();
        QTest::newRow("TV720") << 18 << "TV720" << usb << QStringList() << url(18, 0);
        // Type 19 is chosen by name as well as by type. HKTR8 gives position 0 and HKTR4 position
        // 1, while HKTR2 matches neither and downloads nothing.
        QTest::newRow("HKTR8") << 19 << "HKTR8" << usb << QStringList() << url(19, 0);
        QTest::newRow("HKTR4") << 19 << "HKTR4" << usb << QStringList() << url(19, 1);
        QTest::newRow("HKTR neither") << 19 << "HKTR2" << usb << QStringList() << QString();
        // Type 21 also splits by name: the name with Motor takes position 4, the plain name
        // position 0.
        QTest::newRow("Sarvanti motor") << 21 << "Sarvanti Motor" << usb << QStringList() << url(21, 4);
        QTest::newRow("Sarvanti") << 21 << "Sarvanti" << usb << QStringList() << url(21, 0);
        QTest::newRow("Sarvanti Gen2 disk") << 25 << "Sarvanti Disk" << usb << QStringList() << url(25, 4);
    }

    void serverAddress()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, uid);
        QFETCH(QStringList, answers);
        QFETCH(QString, address);

        // A fresh widget for every row, so no flow or selection is left over from an earlier row.
        VEKUpdaterWidget widget(noTransports());
        selectDevice(widget, type, name, uid);
        // Attached after selectDevice, so only requests caused by the press are counted.
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        DialogAnswerer user(answers);
        widget.onUpdateDeviceClicked();
        // The number of boxes seen must equal the number of scripted answers, and none may be left
        // unused. A missing box or an extra one fails the row.
        QCOMPARE(user.seen.size(), answers.size());
        QVERIFY(user.remaining().isEmpty());
        // value(0) on an empty list gives an empty string, so rows without answers skip this check
        // instead of indexing past the end.
        if (answers.value(0) == QLatin1String("OK"))
            QCOMPARE(user.seen.first().text, WrongPort);
        if (address.isEmpty()) {
            QCOMPARE(requests.size(), 0);
            return;
        }
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().at(0).toUrl().toString(), address);
        // The request's second argument is false for every firmware download checked here, as it
        // is again for the motherboard step in motherboardStepFromTheServer.
        QCOMPARE(requests.first().at(1).toBool(), false);
        ProgressDialog* dialog = progressDialog();
        QVERIFY(dialog);
        // For url(3, 1) this is T3_1.hex, the file name that the Downloading headline puts in
        // brackets.
        const QString file = QUrl(address).fileName();
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lb_updating"))->text(),
                 QStringLiteral("<b>Downloading</b> [%1]").arg(file));
        QVERIFY(dialog->findChild<QTextBrowser*>(QStringLiteral("textBrowser"))->toPlainText().contains(address));
        // Shown with the first progress report only.
        QVERIFY(!dialog->isVisible());
    }

    void cameraOpensVendorPage()
    {
        VEKUpdaterWidget widget(noTransports());
        // A KZR410 is connected first, so the camera is not the only device. The count of 1 with
        // both present shows that the camera itself is not counted; cameraAlone gets 0 with the
        // camera alone.
        widget.onNetworkReplyReceived(catalogue());
        widget.onDeviceConnectionStatusReceived(nsUpdater::KZR410, QStringLiteral("KZR410"),
                                                QStringLiteral("04D8-F57E-0102-05"), true);
        selectDevice(widget, nsUpdater::Camera, QStringLiteral("DMK"), QStringLiteral("12345678"));
        QCOMPARE(widget.connectedDeviceCount(), 1);
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        m_pages.opened.clear();
        widget.onUpdateDeviceClicked();
        QCOMPARE(m_pages.opened.size(), 1);
        // Only the scheme and the path are checked, so the host of the vendor page can change
        // without breaking this test.
        QCOMPARE(m_pages.opened.first().scheme(), QStringLiteral("https"));
        QCOMPARE(m_pages.opened.first().path(), QStringLiteral("/support/downloads-for-windows/"));
        QCOMPARE(requests.size(), 0);
        // Held by the press alone, free once it has ended.
        QVERIFY(lockFreedAfterPress(lock));
        // No flow may have shown the progress dialog. A dialog that was never created passes as
        // well.
        QVERIFY(!progressDialog() || !progressDialog()->isVisible());
    }

    // A camera's manual update, reached through the slot (its button is
    // disabled), offers every file: the dialog has no filter.
    void cameraManualDialogWithoutFilters()
    {
        VEKUpdaterWidget widget(noTransports());
        widget.onDeviceConnectionStatusReceived(nsUpdater::KZR410, QStringLiteral("KZR410"),
                                                QStringLiteral("04D8-F57E-0102-05"), true);
        selectDevice(widget, nsUpdater::Camera, QStringLiteral("DMK"), QStringLiteral("12345678"));
        DialogAnswerer user({ QStringLiteral("reject") });
        widget.onUpdateDeviceManuallyClicked();
        QCOMPARE(user.seen.size(), 1);
        QCOMPARE(user.seen.first().kind, QStringLiteral("file"));
        // The expected list is whatever a default-constructed QFileDialog reports on this Qt, so
        // the comparison does not depend on that default's exact value.
        QCOMPARE(user.seen.first().nameFilters, QFileDialog().nameFilters());
    }

    // No browser to open the page: the status bar gives its address instead.
    void cameraPageWithoutBrowser()
    {
        VEKUpdaterWidget widget(noTransports());
        widget.onDeviceConnectionStatusReceived(nsUpdater::KZR410, QStringLiteral("KZR410"),
                                                QStringLiteral("04D8-F57E-0102-05"), true);
        selectDevice(widget, nsUpdater::Camera, QStringLiteral("DMK"), QStringLiteral("12345678"));
        QSignalSpy messages(&widget, &VEKUpdaterWidget::sendMessageToStatusBar);
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        // A handler that cannot take the page, as a desktop without a browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_pages, "noBrowser");
        // The warning that names invokeMethod and noBrowser is declared as expected. QTest fails
        // the test if it never arrives, so the check also proves that the handler was asked for
        // the page.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("invokeMethod.*noBrowser")));
        widget.onUpdateDeviceClicked();
        // Restored before the checks, so a failing QCOMPARE below cannot leave the refusing
        // handler in place for later tests.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_pages, "openUrl");
        QCOMPARE(messages.size(), 1);
        const QString message = messages.first().at(0).toString();
        QVERIFY2(message.startsWith(QStringLiteral("The page https://")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("/support/downloads-for-windows/ could not be opened")),
                 qPrintable(message));
        // The status-bar signal's second argument is checked as 0 for this message.
        QCOMPARE(messages.first().at(1).toInt(), 0);
        QCOMPARE(requests.size(), 0);
    }

    // A camera alone counts for nothing: a button that may be pressed says
    // what the user can do instead, and no press goes unanswered.
    void cameraAlone()
    {
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        selectDevice(widget, nsUpdater::Camera, QStringLiteral("DMK"), QStringLiteral("12345678"));
        QCOMPARE(widget.connectedDeviceCount(), 0);
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        m_pages.opened.clear();
        int pressed = 0;
        // Both buttons are tried, but a disabled one is skipped. The check further down that
        // pressed is above zero ensures that at least one press really happened.
        for (QPushButton* button : { form.update, form.manual }) {
            if (!button->isEnabled())
                continue;
            ++pressed;
            // A new answerer for each press, so each button's box is counted and checked on its
            // own.
            DialogAnswerer user({ QStringLiteral("OK") });
            button->click();
            QCOMPARE(user.seen.size(), 1);
            QCOMPARE(user.seen.first().text, NoDevice);
            // Where the camera's drivers are.
            QVERIFY2(user.seen.first().informative.contains(QStringLiteral("/support/downloads-for-windows/")),
                     qPrintable(user.seen.first().informative));
            // The button is still enabled after its box, so the user can press it again once a
            // device is plugged in.
            QVERIFY(button->isEnabled());
        }
        QVERIFY(pressed > 0);
        QVERIFY(m_pages.opened.isEmpty());
        QCOMPARE(requests.size(), 0);
        // Held by the press alone, free once it has ended.
        QVERIFY(lockFreedAfterPress(lock));
    }

    // Rules that look at the device the firmware updater lists: a joint with
    // the first product id of its bootloader takes the first address and
    // filter; a PIC32 bootloader is offered the files of the types that boot
    // from it.
    void listedDevice_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("productId");
        QTest::addColumn<int>("release");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("address"); // empty: "Update from server" is not tried
        QTest::addColumn<QStringList>("filters");

        // With the listed product id 0xF676 the joint takes the first address and filter, url(0,
        // 0) and filter(0, 0). Without a listed device, serverAddress expects url(0, 4) and
        // manualFilters expects filter(0, 2).
        QTest::newRow("joint, first bootloader id")
            << 0 << 0xF676 << 6 << "Assisted Rotary Joint" << url(0, 0) << QStringList { filter(0, 0) };
        // The PIC32 bootloader row has no address, so only the manual file dialog is checked. It
        // lists fixed patterns instead of catalogue filters.
        QTest::newRow("PIC32 bootloader")
            << 3 << 0xF333 << 1 << "Movra Bootloader" << QString()
            << QStringList { "Movra-KZR410_Firmware_V*.hex", "Movra-KOTW_Gen3_Firmware_V*.hex",
                             "Movra-Sarvanti_Gen2_Driver_Firmware_V*.hex" };
    }

    void listedDevice()
    {
        QFETCH(int, type);
        QFETCH(int, productId);
        QFETCH(int, release);
        QFETCH(QString, product);
        QFETCH(QString, address);
        QFETCH(QStringList, filters);

        // Unlike the other tests, this widget gets a fake USB machine, so the device reaches the
        // tree through plugging instead of a direct connection-status call.
        auto machine = QSharedPointer<FakeMachine>::create(FakeMachine::Usb);
        VEKUpdaterWidget widget(machine);
        Form form(&widget);
        machine->plug(FakeDevice::onUsb(0x04D8, quint16(productId), quint16(release), product, QString(), 5));
        QTreeWidgetItem* typeRow = form.typeRow(type);
        // Waits up to ten seconds for the plugged device to appear as one child of its type row
        // before anything else runs.
        QVERIFY(waitForDevices(form, typeRow, 1, 10000));
        // The catalogue arrives only after the device has been listed, the reverse of
        // selectDevice's order.
        widget.onNetworkReplyReceived(catalogue());
        typeRow->setHidden(false);
        form.tree->setCurrentItem(typeRow->child(0));

        {
            DialogAnswerer user({ QStringLiteral("reject") });
            widget.onUpdateDeviceManuallyClicked();
            QCOMPARE(user.seen.size(), 1);
            QCOMPARE(user.seen.first().kind, QStringLiteral("file"));
            QCOMPARE(user.seen.first().nameFilters, filters);
        }
        if (address.isEmpty())
            return;
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        // No answers are given, so any box the press shows would appear in seen, which must stay
        // empty.
        DialogAnswerer user({});
        widget.onUpdateDeviceClicked();
        QCOMPARE(user.seen.size(), 0);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().at(0).toUrl().toString(), address);
    }

    void deviceCount()
    {
        VEKUpdaterWidget widget(noTransports());
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        {
            // None counted: nothing starts, and the user is told why.
            DialogAnswerer user({ QStringLiteral("OK"), QStringLiteral("OK") });
            widget.onUpdateDeviceClicked();
            widget.onUpdateDeviceManuallyClicked();
            QCOMPARE(user.seen.size(), 2);
            for (const DialogAnswerer::Seen& seen : user.seen)
                QCOMPARE(seen.text, NoDevice);
        }
        selectDevice(widget, nsUpdater::KZR410, QStringLiteral("KZR410"), QStringLiteral("04D8-F57E-0102-05"));
        // Two uids that differ in one field are two devices of the same type, so the count becomes
        // 2 and both paths refuse with the several-devices box.
        selectDevice(widget, nsUpdater::KZR410, QStringLiteral("KZR410"), QStringLiteral("04D8-F57E-0103-05"));
        QCOMPARE(widget.connectedDeviceCount(), 2);
        DialogAnswerer user({ QStringLiteral("OK"), QStringLiteral("OK") });
        widget.onUpdateDeviceClicked();
        widget.onUpdateDeviceManuallyClicked();
        QCOMPARE(user.seen.size(), 2);
        for (const DialogAnswerer::Seen& seen : user.seen) {
            QCOMPARE(seen.text, QStringLiteral("<b>There are more than one device connected.</b>"));
            QCOMPARE(seen.informative,
                     QStringLiteral("Please remove all but the one device you want to update, then try again."));
        }
        QCOMPARE(requests.size(), 0);
    }

    void manualFilters_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("answers"); // before the file dialog
        QTest::addColumn<bool>("dialogOpens");
        QTest::addColumn<QStringList>("filters");

        // An empty list that serves both as "no questions before the file dialog" and as "no name
        // filters".
        const QStringList none;
        QTest::newRow("joint") << 0 << "HLX58" << none << true << QStringList { filter(0, 2) };
        QTest::newRow("KZR410") << 1 << "KZR410" << none << true
                                << QStringList { filter(1, 0), filter(1, 1), filter(1, 2) };
        QTest::newRow("HKTR") << 19 << "HKTR8" << none << true
                              << QStringList { filter(19, 0), filter(19, 1), filter(19, 2) };
        // No bootloader listed by the firmware updater: no filter fits.
        QTest::newRow("bootloader") << 3 << "Bootloader" << none << true << none;
        // The channel families use fixed patterns, not catalogue filters: Electrophy. offers
        // QWM*.mcs and Microscope offers MovraMicroscopeDriver*.mcs.
        QTest::newRow("channels, electrophy")
            << 5 << "Channels" << QStringList { "Electrophy." } << true << QStringList { "QWM*.mcs" };
        QTest::newRow("channels, microscope")
            << 5 << "Channels" << QStringList { "Microscope" } << true << QStringList { "MovraMicroscopeDriver*.mcs" };
        QTest::newRow("channels, cancel") << 5 << "Channels" << QStringList { "Cancel" } << false << none;
        QTest::newRow("console, motherboard")
            << 8 << "EP Console" << QStringList { "Motherboard" } << true << QStringList { filter(8, 0) };
        // The memory manager's answer picks the filter position: Motherboard gives filter(7, 0)
        // and Channel(s) gives filter(7, 2).
        QTest::newRow("memory manager, motherboard")
            << 7 << "EEPROM" << QStringList { "Motherboard" } << true << QStringList { filter(7, 0) };
        QTest::newRow("memory manager, channels")
            << 7 << "EEPROM" << QStringList { "Channel(s)" } << true << QStringList { filter(7, 2) };
        QTest::newRow("memory manager, cancel") << 7 << "EEPROM" << QStringList { "Cancel" } << false << none;
        QTest::newRow("GQZ") << 10 << "GQZ" << QStringList { "OK" } << false << none;
        QTest::newRow("GQZ3, motherboard")
            << 12 << "GQZ3" << QStringList { "Motherboard" } << true << QStringList { filter(12, 0) };
        QTest::newRow("GQZ3, channels") << 13 << "GQZ3 KAVOR" << QStringList { "Channels" } << true
                                        << QStringList { filter(13, 2) };
        QTest::newRow("light source") << 15 << "LightSource" << QStringList { "OK" } << true
                                      << QStringList { filter(15, 2) };
        // No device listed: the channel count is not 1.
        QTest::newRow("KAVOR") << 16 << "KAVOR" << QStringList { "OK" } << true
                               << QStringList { "Movra-KAVOR_1Ch_Firmware_V*.hex" };
        // Type 17 chooses its motherboard patterns by device name. LightSource MB offers three PQW
        // patterns, Console MB only the KJW one, and any other name all four, KJW first.
        QTest::newRow("motherboard, light source")
            << 17 << "LightSource MB" << QStringList { "Motherboard" } << true
            << QStringList { "Movra-PQW_Firmware_V*.hex", "Movra-PQW_KAVOR_Only_Firmware_V*.hex",
                             "Movra-PQW_KAVOR_1Ch_Firmware_V*.hex" };
        QTest::newRow("motherboard, console") << 17 << "Console MB" << QStringList { "Motherboard" } << true
                                              << QStringList { "Movra-KJW_Firmware_V*.hex" };
        QTest::newRow("motherboard, other")
            << 17 << "Motherboard" << QStringList { "Motherboard" } << true
            << QStringList { "Movra-KJW_Firmware_V*.hex", "Movra-PQW_Firmware_V*.hex",
                             "Movra-PQW_KAVOR_Only_Firmware_V*.hex", "Movra-PQW_KAVOR_1Ch_Firmware_V*.hex" };
        // The channel rows answer three questions: the part, the family, then an OK. The file
        // dialog only follows these.
        QTest::newRow("motherboard channels, light source")
            << 17 << "Motherboard" << QStringList { "Channels", "LightSource (1st Gen.)", "OK" } << true
            << QStringList { "Movra-LS_Default_Firmware_V*.hex", "DriverHybridChannel*.hex" };
        QTest::newRow("motherboard channels, KAVOR")
            << 17 << "KAVOR MB" << QStringList { "Channels", "KAVOR (2nd Gen.)", "OK" } << true
            << QStringList { "Movra-KAVOR_1Ch_Firmware_V*.hex" };
        QTest::newRow("motherboard channels, cancel")
            << 17 << "Motherboard" << QStringList { "Channels", "Cancel" } << false << none;
        QTest::newRow("motherboard, cancel") << 17 << "Motherboard" << QStringList { "Cancel" } << false << none;
        QTest::newRow("TV720") << 18 << "TV720" << none << true
                               << QStringList { filter(18, 0), filter(18, 1), filter(18, 2) };
        // The USB3 rows add "*img" after the chosen type's catalogue filter: TV720 gives
        // filter(20, 2) and GQZ3 KAVOR gives filter(20, 1).
        QTest::newRow("USB3, TV720") << 20 << "FX3" << QStringList { "TV720" } << true
                                     << QStringList { filter(20, 2), "*img" };
        QTest::newRow("USB3, GQZ3 KAVOR")
            << 20 << "FX3" << QStringList { "GQZ3 KAVOR" } << true << QStringList { filter(20, 1), "*img" };
        QTest::newRow("USB3, cancel") << 20 << "FX3" << QStringList { "Cancel" } << false << none;
        QTest::newRow("Sarvanti disk") << 21 << "Sarvanti Disk" << none << true
                                       << QStringList { "Movra-Sarvanti_Disk_Driver_Firmware_V*.hex" };
        QTest::newRow("Sarvanti") << 21 << "Sarvanti" << none << true
                                  << QStringList { "Movra-Sarvanti_Driver_Firmware_V*.hex" };
        QTest::newRow("Sarvanti Gen2 motor")
            << 25 << "Sarvanti Motor" << none << true << QStringList { "Movra-Sarvanti_Gen2_Driver_Firmware_V*.hex" };
        QTest::newRow("Sarvanti Gen2 disk") << 25 << "Sarvanti Disk" << none << true
                                            << QStringList { "Movra-Sarvanti_Gen2_Disk_Driver_Firmware_V*.hex" };
    }

    void manualFilters()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QStringList, answers);
        QFETCH(bool, dialogOpens);
        QFETCH(QStringList, filters);

        VEKUpdaterWidget widget(noTransports());
        selectDevice(widget, type, name, QStringLiteral("04D8-F57E-0102-05"));
        // The extra reject closes the file dialog without choosing a file. Rows whose dialog never
        // opens leave it unused, which is why remaining() is not checked here.
        DialogAnswerer user(answers + QStringList { QStringLiteral("reject") });
        widget.onUpdateDeviceManuallyClicked();
        // The number of boxes seen is the scripted answers plus one only when the file dialog
        // opens. For example, channels then Cancel expects exactly 1.
        QCOMPARE(user.seen.size(), answers.size() + (dialogOpens ? 1 : 0));
        for (int i = 0; i < answers.size(); ++i)
            QVERIFY(user.seen.at(i).kind != QLatin1String("file"));
        if (!dialogOpens)
            return;
        const DialogAnswerer::Seen& files = user.seen.last();
        QCOMPARE(files.kind, QStringLiteral("file"));
        QCOMPARE(files.nameFilters, filters);
        // The file dialog starts in the first desktop location as an absolute path, the folder
        // that initTestCase makes sure exists.
        QCOMPARE(files.directory,
                 QDir(QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0)).absolutePath());
    }

    // The types whose rule waits for the console's channels: the user moves
    // the cable to the service port first, in both modes, and nothing is
    // downloaded or chosen before the channels answer.
    void consoleChannelsWaitForTheServicePort_data()
    {
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("untilTheEnd"); // wait for the wait's end

        // Only this row waits out the channels; the others return as soon as the waiting message
        // is checked.
        QTest::newRow("motherboard, manual, photometry")
            << false << 17 << "Console MB" << QStringList { "Channels", "Photometry", "OK" } << true;
        QTest::newRow("motherboard, server, electrophy")
            << true << 17 << "Console MB" << QStringList { "Channels", "Electrophy.", "OK" } << false;
        QTest::newRow("console, manual") << false << 8 << "EP Console" << QStringList { "Channels", "OK" } << false;
        QTest::newRow("console, server") << true << 9 << "FP Console" << QStringList { "Channels", "OK" } << false;
    }

    void consoleChannelsWaitForTheServicePort()
    {
        QFETCH(bool, serverMode);
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QStringList, answers);
        QFETCH(bool, untilTheEnd);

        VEKUpdaterWidget widget(noTransports());
        selectDevice(widget, type, name, QStringLiteral("04D8-F57E-0102-05"));
        QSignalSpy messages(&widget, &VEKUpdaterWidget::sendMessageToStatusBar);
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        DialogAnswerer user(answers);
        if (serverMode)
            widget.onUpdateDeviceClicked();
        else
            widget.onUpdateDeviceManuallyClicked();
        QCOMPARE(user.seen.size(), answers.size());
        // Only a manual row with three answers has a family question in the middle. Its buttons
        // must be exactly the two console families and Cancel, in this order.
        if (!serverMode && answers.size() == 3) {
            // Only the console families are offered.
            QCOMPARE(user.seen.at(1).kind, QStringLiteral("choice"));
            QCOMPARE(user.seen.at(1).buttons, (QStringList { "Electrophy.", "Photometry", "Cancel" }));
        }
        QCOMPARE(user.seen.last().title, QStringLiteral("Acquisition Console Update"));
        // Exactly one status message so far, the waiting one. No request has been sent, in server
        // mode either.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Waiting for the channel(s) connection ..."));
        QCOMPARE(requests.size(), 0);
        if (!untilTheEnd)
            return;
        // The channels never report themselves: no file dialog.
        QVERIFY(SignalWait([&] { return messages.size() == 2; })
                    .on(&widget, &VEKUpdaterWidget::sendMessageToStatusBar)
                    .wait(30000));
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("ERROR : Channel(s) connection wasn't received"));
        // The error adds no box, so the user saw only the scripted questions.
        QCOMPARE(user.seen.size(), answers.size());
    }

    void refusedStartBoxes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("text");

        QTest::newRow("1: not connected") << 1 << "Movra-KZR410_Firmware_V2.0.hex"
                                          << "<b>Selected device doesn't seem to be connected.</b>";
        // %1 stands for the chosen file's full path, which the body fills in before comparing.
        QTest::newRow("3: wrong file") << 3 << "Movra-LS_Default_Firmware_V1.0.hex"
                                       << "<b>Downloaded/Selected file cannot be used for programming [%1].</b>";
    }

    void refusedStartBoxes()
    {
        QFETCH(int, type);
        QFETCH(QString, fileName);
        QFETCH(QString, text);

        VEKUpdaterWidget widget(noTransports());
        selectDevice(widget, type, QStringLiteral("Device"), QStringLiteral("04D8-F57E-0102-05"));
        const QString path = m_environment.filePath(fileName);
        // An empty file is enough: the test needs the dialog to return an existing path, not a
        // usable firmware.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        // An answer beginning with "file:" makes the file dialog return the path after it; the OK
        // closes the Error box.
        DialogAnswerer user({ QStringLiteral("file:") + path, QStringLiteral("OK") });
        widget.onUpdateDeviceManuallyClicked();
        QCOMPARE(user.seen.size(), 2);
        QCOMPARE(user.seen.at(1).title, QStringLiteral("Error"));
        QCOMPARE(user.seen.at(1).text, text.contains(QLatin1String("%1")) ? text.arg(path) : text);
        // Held by the press alone, free once it has ended.
        QVERIFY(lockFreedAfterPress(lock));
    }

    // A downloaded firmware file that the firmware updater refuses ends the
    // flow: nothing runs that would free the window, so the refusal does.
    void refusedStartAfterDownloadUnlocks()
    {
        VEKUpdaterWidget widget(noTransports());
        selectDevice(widget, 1, QStringLiteral("Device"), QStringLiteral("04D8-F57E-0102-05"));
        // Every receiver of the request is disconnected, so the download never finishes by itself.
        // The test delivers its progress and its end by calling the slots.
        QObject::disconnect(&widget, &VEKUpdaterWidget::sendRequestToNetwork, nullptr, nullptr);
        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        widget.onUpdateDeviceClicked();
        const QString fileName = QUrl(url(1, 0)).fileName();
        // A progress report of 10 out of 100 shows the dialog and locks the window once.
        widget.onNetworkReplyDownloadProgressReceived(fileName, 10, 100);
        QVERIFY(progressDialog()->isVisible());
        // Exactly one lock emission, true, before the refusal.
        QCOMPARE(lock.size(), 1);
        DialogAnswerer user({ QStringLiteral("OK") });
        widget.onNetworkReplyDownloadDoneReceived(fileName);
        QCOMPARE(user.seen.size(), 1);
        QCOMPARE(user.seen.first().text, QStringLiteral("<b>Selected device doesn't seem to be connected.</b>"));
        QVERIFY(!progressDialog()->isVisible());
        // The refusal adds the second emission, false, which releases the window.
        QCOMPARE(lock.size(), 2);
        QCOMPARE(lock.last().at(0).toBool(), false);
    }

    void progressSteps_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");

        const QString updating = QStringLiteral("<b>Updating Firmware</b> [Firmware_V2.hex]");
        QTest::newRow("boot info") << 1 << 0 << "<b>Reset To Bootloader</b>" << 0 << 0;
        QTest::newRow("erase") << 2 << 15 << "<b>Erasing Firmware</b>" << 100 << 15;
        QTest::newRow("channel erase") << 24 << 15 << "<b>Erasing Firmware</b>" << 100 << 15;
        QTest::newRow("program") << 3 << 40 << updating << 100 << 40;
        // Updater codes are single characters. Rows such as 'q' and 'r' pass the character's
        // value, which the body casts back with char(code).
        QTest::newRow("reconnect") << int('q') << 5 << updating << 100 << 5;
        // The external-programmer step expects a maximum of 0, which QProgressBar draws as a busy
        // indicator, and a value of 0.
        QTest::newRow("external programmer") << int('r') << 30 << updating << 0 << 0;
    }

    void progressSteps()
    {
        QFETCH(int, code);
        QFETCH(int, progress);
        QFETCH(QString, headline);
        QFETCH(int, maximum);
        QFETCH(int, value);

        VEKUpdaterWidget widget(noTransports());
        // The headline names the file of the last hand-over.
        selectDevice(widget, 1, QStringLiteral("KZR410"), QStringLiteral("04D8-F57E-0102-05"));
        // The file answer hands Firmware_V2.hex over, so the Updating Firmware headline names it.
        // The OK closes the box that follows the hand-over.
        DialogAnswerer user({ QStringLiteral("file:") + m_environment.filePath(QStringLiteral("Firmware_V2.hex")),
                              QStringLiteral("OK") });
        widget.onUpdateDeviceManuallyClicked();
        // Attached after the press, so only emissions caused by the progress reports below are
        // counted.
        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        widget.onFirmwareUpdaterResponseReceived(char(code), nsFirmware::InProgress, progress);
        // The same report is sent twice. A lock count of 1 below shows that a repeated report does
        // not lock again.
        widget.onFirmwareUpdaterResponseReceived(char(code), nsFirmware::InProgress, progress);
        ProgressDialog* dialog = progressDialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lb_updating"))->text(), headline);
        auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("progressBar"));
        QCOMPARE(bar->maximum(), maximum);
        QCOMPARE(bar->value(), value);
        // Locked once, when the dialog came up.
        QCOMPARE(lock.size(), 1);
        QCOMPARE(lock.first().at(0).toBool(), true);
        // Closing the dialog ends this case without another report.
        dialog->close();
    }

    void errorBox_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("erase") << 2 << "Erasing firmware completed with error";
        QTest::newRow("channel erase") << 24 << "Erasing firmware completed with error";
        QTest::newRow("CRC") << 4 << "CRC verification failed";
        QTest::newRow("channel CRC") << 26 << "CRC verification failed";
        QTest::newRow("reconnect") << int('q')
                                   << "The specified device did not reconnect by itself. Try reconnecting it manually.";
        // A report with code 3 gives the fallback reason, Unknown error.
        QTest::newRow("program") << 3 << "Unknown error";
    }

    void errorBox()
    {
        QFETCH(int, code);
        QFETCH(QString, reason);

        VEKUpdaterWidget widget(noTransports());
        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        // An in-progress report puts up the dialog and locks the window first, so there is a lock
        // for the error to release.
        widget.onFirmwareUpdaterResponseReceived(char(3), nsFirmware::InProgress, 50);
        int locksWhileShown = -1;
        DialogAnswerer user({ QStringLiteral("OK") });
        // Records the lock count at the moment the box appears, so the test can tell whether the
        // unlock came before or after the box.
        user.onShown = [&](const DialogAnswerer::Seen&) { locksWhileShown = lock.size(); };
        widget.onFirmwareUpdaterResponseReceived(char(code), nsFirmware::Error, -1);
        // Shown once the report's call has returned, not inside it.
        QCOMPARE(user.seen.size(), 0);
        // Runs the calls the widget queued for itself; the box appears only then.
        deliverQueuedCalls(&widget);
        QCOMPARE(user.seen.size(), 1);
        QCOMPARE(user.seen.first().title, QStringLiteral("Updating Firmware"));
        QCOMPARE(user.seen.first().text, QStringLiteral("<b>A problem occured while updating the firmware.</b>"));
        QCOMPARE(user.seen.first().informative,
                 QStringLiteral("Please verify your connections and try again.\n\nError information : ") + reason);
        QVERIFY(!progressDialog()->isVisible());
        // Still locked while the box is open, free once it is closed.
        QCOMPARE(locksWhileShown, 1);
        QCOMPARE(lock.size(), 2);
        QCOMPARE(lock.last().at(0).toBool(), false);
    }

    // The success box comes once the report's call has returned; an error
    // that the same update reports after its success shows nothing.
    void successUnlocksAfterFiveSeconds()
    {
        VEKUpdaterWidget widget(noTransports());
        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        // The report at 99 puts up the dialog and the lock that the success has to release later.
        widget.onFirmwareUpdaterResponseReceived(char(3), nsFirmware::InProgress, 99);
        DialogAnswerer user({ QStringLiteral("OK") });
        // Started as the box shows, before it is closed: the unlock's wait
        // has not begun yet, however late the test runs afterwards.
        QElapsedTimer closed;
        user.onShown = [&](const DialogAnswerer::Seen&) { closed.start(); };
        widget.onFirmwareUpdaterResponseReceived(char(4), nsFirmware::Success, 100);
        QCOMPARE(user.seen.size(), 0);
        // An error from the same update after its success must add no box. The size checks below
        // still expect exactly one, the success box.
        widget.onFirmwareUpdaterResponseReceived(char(4), nsFirmware::Error, -1);
        deliverQueuedCalls(&widget);
        QCOMPARE(user.seen.size(), 1);
        QCOMPARE(user.seen.first().text, QStringLiteral("<b>Update completed successfully!</b>"));
        QVERIFY(!progressDialog()->isVisible());
        // The window is still locked right after the box; the release comes later.
        QCOMPARE(lock.size(), 1);
        // Waits up to 15 seconds for the second lock emission.
        QTRY_COMPARE_WITH_TIMEOUT(lock.size(), 2, 15000);
        // At least 4900 ms must have passed since the box appeared, a 100 ms margin under the five
        // seconds the test's name states.
        QVERIFY2(closed.elapsed() >= 4900, qPrintable(QString::number(closed.elapsed())));
        QCOMPARE(lock.last().at(0).toBool(), false);
        QCOMPARE(user.seen.size(), 1);
    }

    // One press, one flow: from the first press the update buttons are
    // disabled and a second press of either asks for nothing; a selection
    // meanwhile does not give them back, and the flow's end does.
    void onePressOneFlow_data()
    {
        QTest::addColumn<QString>("fileName"); // of the catalogue's address
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("box"); // the box that ends the flow, if any

        // The file name of the catalogue's first address for the YLQSA Gen2. The .HEX and .zip
        // rows swap in their own names.
        const QString hex = QUrl(url(nsUpdater::YLQSAGen2, 0)).fileName();
        const QString notConnected = QStringLiteral("<b>Selected device doesn't seem to be connected.</b>");
        QTest::newRow("download failed") << hex << "download failed"
                                         << "<b>The download failed.</b>";
        QTest::newRow("Force Exit") << hex << "force exit" << QString();
        QTest::newRow("downloaded file refused") << hex << "refused" << notConnected;
        // Handed over like any Intel-HEX file (and refused here).
        QTest::newRow(".HEX") << "T22_0.HEX"
                              << "refused" << notConnected;
        // A .zip address is refused before any request, so this row ends with a box and never
        // downloads.
        QTest::newRow(".zip") << "T22_0.zip"
                              << "not downloaded"
                              << "<b>The update server's file cannot be used for programming [T22_0.zip].</b>";
        // An empty file name turns into an empty address, covering a catalogue entry with nothing
        // to download.
        QTest::newRow("no address") << QString() << "not downloaded"
                                    << "<b>The update server offers no firmware file for this device.</b>";
    }

    void onePressOneFlow()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, end);
        QFETCH(QString, box);
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        QJsonDocument offered = catalogue();
        QJsonObject root = offered.object();
        QJsonObject entry = root.value(QString::number(nsUpdater::YLQSAGen2)).toObject();
        // Built from the same host and path as url(), so a download row's file name matches what
        // the progress and done slots receive.
        const QString address = fileName.isEmpty() ? QString() : QStringLiteral("https://127.0.0.1:9/fw/") + fileName;
        // URLS is replaced by a one-element array, so position 0 is the only address the widget
        // can take.
        entry.insert(QStringLiteral("URLS"), QJsonArray { address });
        root.insert(QString::number(nsUpdater::YLQSAGen2), entry);
        widget.onNetworkReplyReceived(QJsonDocument(root));
        reportOlderYlqsa(widget, QStringLiteral("04D8-F410-0102-05"));
        QTreeWidgetItem* row = form.typeRow(nsUpdater::YLQSAGen2)->child(0);
        form.tree->setCurrentItem(row);
        QVERIFY(form.update->isEnabled());
        QVERIFY(form.manual->isEnabled());

        // The download stays under way until the test ends it.
        QObject::disconnect(&widget, &VEKUpdaterWidget::sendRequestToNetwork, nullptr, nullptr);
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        DialogAnswerer user({ QStringLiteral("OK") });
        // The path the download would be saved under. The not-downloaded rows check that nothing
        // was written there.
        const QString downloaded = QDir::homePath() + QStringLiteral("/downloads/") + fileName;
        form.update->click();
        if (end == QLatin1String("not downloaded")) {
            // Nothing asked of the server, nothing saved: the flow ends with its box.
            QCOMPARE(requests.size(), 0);
            QCOMPARE(user.seen.size(), 1);
            QCOMPARE(user.seen.first().text, box);
            QVERIFY(!progressDialog()->isVisible());
            QVERIFY(fileName.isEmpty() || !QFile::exists(downloaded));
            QVERIFY(form.update->isEnabled());
            QVERIFY(form.manual->isEnabled());
            // Even a flow that sends no request locks and then releases: exactly two emissions,
            // ending with false.
            QCOMPARE(lock.size(), 2);
            QCOMPARE(lock.last().at(0).toBool(), false);
            return;
        }
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().at(0).toUrl(), QUrl(address));
        // Progress out of 100 shows the dialog. From here until the flow ends, both buttons must
        // stay disabled.
        widget.onNetworkReplyDownloadProgressReceived(fileName, 10, 100);
        QVERIFY(progressDialog()->isVisible());
        QVERIFY(!form.update->isEnabled());
        QVERIFY(!form.manual->isEnabled());
        // Clicks on the disabled buttons do nothing. The direct slot calls below stand for a press
        // that got past them.
        form.update->click();
        form.manual->click();
        // Even a press that got through starts nothing.
        widget.onUpdateDeviceClicked();
        widget.onUpdateDeviceManuallyClicked();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(user.seen.size(), 0);
        // Moving the selection to the type row and back to the device row must not enable the
        // buttons while the flow runs.
        form.tree->setCurrentItem(form.typeRow(nsUpdater::YLQSAGen2));
        form.tree->setCurrentItem(row);
        QVERIFY(!form.update->isEnabled());
        QVERIFY(!form.manual->isEnabled());
        QCOMPARE(lock.size(), 1);

        // Three endings: a failed download, Force Exit from the dialog, or a finished download
        // that the updater then refuses.
        if (end == QLatin1String("download failed"))
            widget.onNetworkReplyDownloadFailedReceived(fileName, QStringLiteral("Connection refused"));
        else if (end == QLatin1String("force exit"))
            progressDialog()->findChild<QPushButton*>(QStringLiteral("pb_forceExit"))->click();
        else
            widget.onNetworkReplyDownloadDoneReceived(fileName);
        // Force Exit ends the flow without a box. The other endings show exactly one box, the
        // row's expected text.
        QCOMPARE(user.seen.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QCOMPARE(user.seen.first().text, box);
        QVERIFY(form.update->isEnabled());
        QVERIFY(form.manual->isEnabled());
        QCOMPARE(lock.size(), 2);
        QCOMPARE(lock.last().at(0).toBool(), false);
    }

    // A firmware download that no flow waits for any more is not handed
    // over: arriving while an update runs, it leaves that update's flow as
    // it was (a manual update stays manual, so its motherboard step asks for
    // a file); arriving after Force Exit, it programs nothing. Either way
    // nothing is asked of the user, the lock stays as it was, and the file,
    // the program's own, goes.
    void downloadNobodyWaitsFor_data()
    {
        QTest::addColumn<bool>("duringUpdate");
        QTest::newRow("during a manual update") << true;
        QTest::newRow("after Force Exit") << false;
    }

    void downloadNobodyWaitsFor()
    {
        QFETCH(bool, duringUpdate);
        VEKUpdaterWidget widget(noTransports());
        selectDevice(widget, nsUpdater::LightSource, QStringLiteral("LightSource"),
                     QStringLiteral("04D8-F57E-0102-05"));
        QObject::disconnect(&widget, &VEKUpdaterWidget::sendRequestToNetwork, nullptr, nullptr);
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        const QString fileName = QUrl(url(nsUpdater::LightSource, 4)).fileName();
        const QString downloaded = QDir::homePath() + QStringLiteral("/downloads/") + fileName;
        if (duringUpdate) {
            // The channels of a manual update are being programmed.
            widget.onFirmwareUpdaterResponseReceived(char(25), nsFirmware::InProgress, 40);
        } else {
            widget.onUpdateDeviceClicked();
            QCOMPARE(requests.size(), 1);
            // Ends the server flow at once, while its request is still open, so the done report
            // below arrives with no flow waiting.
            progressDialog()->findChild<QPushButton*>(QStringLiteral("pb_forceExit"))->click();
        }
        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        // The file is written where the download would land, so the test can check that the widget
        // deletes it.
        QVERIFY(QDir().mkpath(QFileInfo(downloaded).absolutePath()));
        QFile file(downloaded);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        {
            DialogAnswerer user({});
            // The download's end is delivered with nobody waiting for it. It must ask nothing and
            // program nothing.
            widget.onNetworkReplyDownloadDoneReceived(fileName);
            QCOMPARE(user.seen.size(), 0);
        }
        QVERIFY(!QFile::exists(downloaded));
        // The lock spy was attached after the setup, so 0 means the stray download neither locked
        // nor released the window.
        QCOMPARE(lock.size(), 0);
        if (!duringUpdate)
            return;

        // The reject closes the motherboard file dialog. The OK closes whatever box follows, so
        // the check asks only for at least one box, the first being the file dialog.
        DialogAnswerer user({ QStringLiteral("reject"), QStringLiteral("OK") });
        widget.onStartMotherboardUpdateReceived();
        QVERIFY(user.seen.size() >= 1);
        QCOMPARE(user.seen.first().kind, QStringLiteral("file"));
        QCOMPARE(requests.size(), 0);
    }

    // The selected device row goes away while one counted device stays:
    // no update button is left that a press would leave without an answer,
    // and a device row chosen again gives both back by its rules.
    void selectedRowGoesAway_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the selected device leaves") << "selected leaves";
        QTest::newRow("another device leaves") << "other leaves";
        QTest::newRow("reset while its update runs, back unselected after it") << "reset";
    }

    void selectedRowGoesAway()
    {
        QFETCH(QString, how);
        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        const QString selected = QStringLiteral("04D8-F410-0102-05");
        const QString other = QStringLiteral("04D8-F410-0103-05");
        reportOlderYlqsa(widget, selected);
        // In the reset case there is only one device, so it is the one that leaves and comes back.
        if (how != QLatin1String("reset"))
            reportOlderYlqsa(widget, other);
        // Both devices offered the catalogue's firmware.
        widget.onNetworkReplyReceived(catalogue());
        QTreeWidgetItem* ylqsa = form.typeRow(nsUpdater::YLQSAGen2);
        form.tree->setCurrentItem(ylqsa->child(0));
        QVERIFY(form.update->isEnabled());
        QVERIFY(form.manual->isEnabled());

        // A disconnection report with an empty name, identified only by the uid.
        const auto leaves = [&](const QString& uid) {
            widget.onDeviceConnectionStatusReceived(nsUpdater::YLQSAGen2, QString(), uid, false);
        };
        if (how == QLatin1String("selected leaves")) {
            leaves(selected);
        } else if (how == QLatin1String("other leaves")) {
            leaves(other);
        } else {
            // The device resets and comes back while its flow runs (its
            // download stays under way until the test ends it).
            QObject::disconnect(&widget, &VEKUpdaterWidget::sendRequestToNetwork, nullptr, nullptr);
            // The OK answers the box the failed download shows. The user.seen check below expects
            // it to be the only box.
            DialogAnswerer user({ QStringLiteral("OK") });
            form.update->click();
            QVERIFY(!form.update->isEnabled());
            leaves(selected);
            // The same uid reports again while its flow still runs, so it comes back as a new row
            // that is not selected.
            reportOlderYlqsa(widget, selected);
            widget.onNetworkReplyDownloadFailedReceived(QUrl(url(nsUpdater::YLQSAGen2, 0)).fileName(),
                                                        QStringLiteral("Connection refused"));
            QCOMPARE(user.seen.size(), 1);
        }
        // After each case exactly one device is counted, it has one row, and nothing is selected.
        QCOMPARE(widget.connectedDeviceCount(), 1);
        QCOMPARE(ylqsa->childCount(), 1);
        QVERIFY(form.tree->selectedItems().isEmpty());
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        // Attached just before, the request spy proves that pressing the enabled buttons with
        // nothing selected downloads nothing.
        QVERIFY(everyEnabledUpdateButtonAnswers(form));
        QCOMPARE(requests.size(), 0);

        // Selecting the remaining row again enables both buttons, as the older version and the
        // catalogue allow.
        form.tree->setCurrentItem(ylqsa->child(0));
        QVERIFY(form.update->isEnabled());
        QVERIFY(form.manual->isEnabled());
    }

    // A plugin's download shows its progress, then a firmware flow starts:
    // the dialog is the flow's from then on. The plugin's lines go, and its
    // progress and its end change nothing there; the window stays locked
    // for the flow whatever the plugin does. A plugin that outlives the flow
    // shows its own name and progress again, never the flow's headline, and
    // keeps the window locked until its end.
    void flowTakesTheDialogFromATabDownload_data()
    {
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<bool>("outlivesTheFlow");
        QTest::newRow("Update from server") << true << false;
        QTest::newRow("an update's report") << false << false;
        QTest::newRow("Update from server, the plugin outlives it") << true << true;
        QTest::newRow("an update's report, the plugin outlives it") << false << true;
    }

    void flowTakesTheDialogFromATabDownload()
    {
        QFETCH(bool, fromServer);
        QFETCH(bool, outlivesTheFlow);
        VEKUpdaterWidget widget(noTransports());
        selectDevice(widget, nsUpdater::KZR410, QStringLiteral("KZR410"), QStringLiteral("04D8-F57E-0102-05"));
        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        const QString plugin = QStringLiteral("OrvexAnalyzer.dll");
        // Starts a plugin download, not a firmware one. The progress of 10 out of 100 below shows
        // the dialog with the plugin's lines.
        requestTabDownload(widget, QStringLiteral("plugin"), QStringLiteral("https://127.0.0.1:9/") + plugin);
        widget.onNetworkReplyDownloadProgressReceived(plugin, 10, 100);
        ProgressDialog* dialog = progressDialog();
        QVERIFY(dialog->isVisible());
        // Both helpers look the child widgets up again on every call, so they always read the
        // dialog's current text.
        const auto details = [dialog] {
            return dialog->findChild<QTextBrowser*>(QStringLiteral("textBrowser"))->toPlainText();
        };
        const auto headline = [dialog] { return dialog->findChild<QLabel*>(QStringLiteral("lb_updating"))->text(); };
        auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("progressBar"));
        QVERIFY(details().contains(plugin));

        // The file name of KZR410's first address, url(1, 0), which the server mode requests and
        // later fails.
        const QString firmware = QUrl(url(nsUpdater::KZR410, 0)).fileName();
        if (fromServer) {
            widget.onUpdateDeviceClicked();
            widget.onNetworkReplyDownloadProgressReceived(firmware, 30, 100);
            QCOMPARE(headline(), QStringLiteral("<b>Downloading</b> [%1]").arg(firmware));
        } else {
            // In report mode the flow takes the dialog through an erase report with code 2 at 30,
            // with no download of its own.
            widget.onFirmwareUpdaterResponseReceived(char(2), nsFirmware::InProgress, 30);
            QCOMPARE(headline(), QStringLiteral("<b>Erasing Firmware</b>"));
        }
        QVERIFY(dialog->isVisible());
        QVERIFY2(!details().contains(plugin), qPrintable(details()));
        const int value = bar->value();
        // The plugin's progress of 90 must leave the bar where the flow put it.
        widget.onNetworkReplyDownloadProgressReceived(plugin, 90, 100);
        QCOMPARE(bar->value(), value);

        if (outlivesTheFlow) {
            // The flow ends in its error box; the plugin's download goes on.
            DialogAnswerer user({ QStringLiteral("OK") });
            if (fromServer) {
                widget.onNetworkReplyDownloadFailedReceived(firmware, QStringLiteral("gone"));
            } else {
                widget.onFirmwareUpdaterResponseReceived(char(2), nsFirmware::Error, -1);
                deliverQueuedCalls(&widget);
            }
            QCOMPARE(user.seen.size(), 1);
            QVERIFY(!dialog->isVisible());
            // A new Form over the same widget, used only to read the update button's state once
            // the flow has ended.
            QVERIFY(Form(&widget).update->isEnabled());
            widget.onNetworkReplyDownloadProgressReceived(plugin, 95, 100);
            QVERIFY(dialog->isVisible());
            QCOMPARE(headline(), QStringLiteral("<b>Downloading</b> [%1]").arg(plugin));
            QVERIFY2(details().contains(plugin) && !details().contains(firmware), qPrintable(details()));
            // The bar shows the plugin's figure of 95 again, now that the flow no longer owns the
            // dialog.
            QCOMPARE(bar->value(), 95);
            // Still one lock emission: the flow's end did not release the window while the plugin
            // runs.
            QCOMPARE(lock.size(), 1);
            widget.onNetworkReplyDownloadDoneReceived(plugin);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(lock.size(), 2);
            QCOMPARE(lock.last().at(0).toBool(), false);
            return;
        }
        // The plugin ends while the flow runs: the dialog stays up and the single lock is not
        // released.
        widget.onNetworkReplyDownloadDoneReceived(plugin);
        QVERIFY(dialog->isVisible());
        QCOMPARE(lock.size(), 1);
        QCOMPARE(lock.first().at(0).toBool(), true);
        dialog->close();
    }

    void forceExitReleasesTheLock()
    {
        VEKUpdaterWidget widget(noTransports());
        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        QSignalSpy network(&widget, &VEKUpdaterWidget::sendForceExitToNetwork);
        // An in-progress report with code 3 puts up the dialog and locks the window, with no
        // device or flow set up before it.
        widget.onFirmwareUpdaterResponseReceived(char(3), nsFirmware::InProgress, 10);
        ProgressDialog* dialog = progressDialog();
        QVERIFY(dialog->isVisible());
        dialog->findChild<QPushButton*>(QStringLiteral("pb_forceExit"))->click();
        // The Force Exit click forwards one force-exit signal to the network side, releases the
        // lock and hides the dialog.
        QCOMPARE(network.size(), 1);
        QCOMPARE(lock.size(), 2);
        QCOMPARE(lock.last().at(0).toBool(), false);
        QVERIFY(!dialog->isVisible());
    }

    // The channels of a light source are done but no row names the device
    // any more: the update has ended, with an error, and the window may close.
    void motherboardStepWithoutRow()
    {
        VEKUpdaterWidget widget(noTransports());
        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        // A progress-dialog message alone locks the window here, with no device row added before
        // it.
        widget.onSendMessageToProgressDialogReceived(QStringLiteral("Programming the channel(s)... [Done]"));
        QCOMPARE(lock.size(), 1);
        DialogAnswerer user({ QStringLiteral("OK") });
        // No row names a device, so the motherboard step cannot start. It ends in an Error box and
        // releases the window.
        widget.onStartMotherboardUpdateReceived();
        QCOMPARE(user.seen.size(), 1);
        QCOMPARE(user.seen.first().title, QStringLiteral("Error"));
        QVERIFY(user.seen.first().informative.endsWith(
            QStringLiteral("Error Information : Motherboard couldn't be updated after the channel(s)")));
        QCOMPARE(lock.size(), 2);
        QCOMPARE(lock.last().at(0).toBool(), false);
        // The dialog is closed directly, so nothing of it is left for later tests.
        progressDialog()->close();
    }

    void motherboardStepAfterChannels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("filters");
        // Every row uses the LightSource type; only the device name changes the list.
        // DriverHybridMotherboard*.hex is last for the light source and the console, and first for
        // any other name.
        QTest::newRow("light source") << "LightSource"
                                      << QStringList { "Movra-PQW_Firmware_V*.hex",
                                                       "Movra-PQW_KAVOR_Only_Firmware_V*.hex",
                                                       "Movra-PQW_KAVOR_1Ch_Firmware_V*.hex",
                                                       "DriverHybridMotherboard*.hex" };
        QTest::newRow("console") << "Console"
                                 << QStringList { "Movra-KJW_Firmware_V*.hex", "DriverHybridMotherboard*.hex" };
        QTest::newRow("other") << "Driver"
                               << QStringList { "DriverHybridMotherboard*.hex", "Movra-KJW_Firmware_V*.hex",
                                                "Movra-PQW_Firmware_V*.hex", "Movra-PQW_KAVOR_Only_Firmware_V*.hex",
                                                "Movra-PQW_KAVOR_1Ch_Firmware_V*.hex" };
    }

    void motherboardStepAfterChannels()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, filters);

        VEKUpdaterWidget widget(noTransports());
        selectDevice(widget, nsUpdater::LightSource, name, QStringLiteral("04D8-F57E-0102-05"));
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        // The reject closes the file dialog; the OK closes the box that follows it. The test
        // checks only the file dialog's title and filters.
        DialogAnswerer user({ QStringLiteral("reject"), QStringLiteral("OK") });
        widget.onStartMotherboardUpdateReceived();
        QCOMPARE(user.seen.size(), 2);
        QCOMPARE(user.seen.first().kind, QStringLiteral("file"));
        QCOMPARE(user.seen.first().title, QStringLiteral("Choose the Motherboard Firmware File (.hex)"));
        QCOMPARE(user.seen.first().nameFilters, filters);
        QCOMPARE(requests.size(), 0);
    }

    // The motherboard step of a manual light-source update that updates
    // nothing, its file dialog cancelled or its file refused, ends the
    // update: the dialog goes, the window may close, and the user learns
    // that only the channels were updated.
    void motherboardStepEndsWithoutUpdate_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("before"); // the box before the notice, if any
        QTest::newRow("file dialog cancelled") << QStringList { "reject", "OK" } << QString();
        // "file" is a placeholder that the body replaces with file: and the path of an empty PQW
        // file.
        QTest::newRow("file refused") << QStringList { "file", "OK", "OK" }
                                      << "<b>Selected device doesn't seem to be connected.</b>";
    }

    void motherboardStepEndsWithoutUpdate()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, before);
        VEKUpdaterWidget widget(noTransports());
        selectDevice(widget, nsUpdater::LightSource, QStringLiteral("LightSource"),
                     QStringLiteral("04D8-F57E-0102-05"));
        const QString file = m_environment.filePath(QStringLiteral("Movra-PQW_Firmware_V3.2.hex"));
        QFile motherboard(file);
        QVERIFY(motherboard.open(QIODevice::WriteOnly));
        motherboard.close();
        // The anchored pattern replaces only an answer that is exactly "file", so the other
        // answers stay unchanged.
        answers.replaceInStrings(QRegularExpression(QStringLiteral("^file$")), QStringLiteral("file:") + file);
        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        // The channels' update left its dialog up.
        widget.onSendMessageToProgressDialogReceived(QStringLiteral("Programming the channel(s)... [Done]"));
        QCOMPARE(lock.size(), 1);
        DialogAnswerer user(answers);
        widget.onStartMotherboardUpdateReceived();
        // Every scripted answer is used. The last box must be the notice that only the channels
        // were updated.
        QCOMPARE(user.seen.size(), answers.size());
        QCOMPARE(user.seen.first().kind, QStringLiteral("file"));
        if (!before.isEmpty())
            QCOMPARE(user.seen.at(1).text, before);
        QCOMPARE(user.seen.last().text, MotherboardNotUpdated);
        QVERIFY(!progressDialog()->isVisible());
        QCOMPARE(lock.size(), 2);
        QCOMPARE(lock.last().at(0).toBool(), false);
    }

    // In server mode the motherboard step after the channels downloads the
    // light sources' motherboard address, or the type's own first address.
    void motherboardStepFromTheServer_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("answers"); // to the channel update's questions
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QString>("motherboard");

        // The light source's motherboard comes from type 17 at position 0. The KAVOR and the
        // memory manager take their own type's position 0.
        QTest::newRow("light source") << 15 << "LightSource" << QStringList() << url(15, 4) << url(17, 0);
        QTest::newRow("KAVOR") << 16 << "KAVOR" << QStringList { "Channels" } << url(16, 3) << url(16, 0);
        QTest::newRow("memory manager") << 7 << "EEPROM" << QStringList() << url(7, 4) << url(7, 0);
    }

    void motherboardStepFromTheServer()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QStringList, answers);
        QFETCH(QString, channels);
        QFETCH(QString, motherboard);

        VEKUpdaterWidget widget(noTransports());
        selectDevice(widget, type, name, QStringLiteral("04D8-F57E-0102-05"));
        QObject::disconnect(&widget, &VEKUpdaterWidget::sendRequestToNetwork, nullptr, nullptr);
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        {
            // A downloaded channel file puts the flow in server mode (here
            // its start is refused).
            DialogAnswerer user(answers + QStringList { QStringLiteral("OK") });
            widget.onUpdateDeviceClicked();
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests.first().at(0).toUrl().toString(), channels);
            widget.onNetworkReplyDownloadDoneReceived(QUrl(channels).fileName());
            QCOMPARE(user.seen.size(), answers.size() + 1);
        }
        // The motherboard step in server mode asks nothing of the user and sends the second
        // request itself.
        DialogAnswerer user({});
        widget.onStartMotherboardUpdateReceived();
        QCOMPARE(user.seen.size(), 0);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.last().at(0).toUrl().toString(), motherboard);
        QCOMPARE(requests.last().at(1).toBool(), false);
    }

    // A GQZ3 update that succeeded offers the USB3 driver next; OK starts
    // the same kind of update again from the selected row. The window stays
    // locked into that update, and only into it: every way the restarted
    // flow ends without a download or an update unlocks it.
    void usb3FollowUp_data()
    {
        QTest::addColumn<bool>("serverMode");
        // While the question is open: "switched" (the GQZ3 leaves, its USB3
        // driver comes in programming mode), "stayed", "second device",
        // "left", "left, other plugged", "motherboard" (a console motherboard
        // in its place, selected), "type row" (the GQZ3's type row selected).
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("answers"); // after OK; "file" chooses a firmware file
        QTest::addColumn<QString>("next");        // kind or text of the restarted flow's first dialog
        QTest::addColumn<bool>("waits");          // the flow waits for console channels first
        QTest::addColumn<bool>("locked");         // a download runs: the window stays locked

        // The part question of the GQZ3, seen again when the restarted flow still finds the GQZ3,
        // or a console motherboard, selected.
        const QString which =
            QStringLiteral("Do you want to update the <b>[Motherboard]</b> or the <b>[Channel(s)]</b> ?");
        const QString several = QStringLiteral("<b>There are more than one device connected.</b>");
        // Rows that expect "cypress" check the kind of the restarted flow's first dialog. The
        // other rows check its text.
        QTest::newRow("manual, Cypress choice cancelled")
            << false << "switched" << QStringList { "Cancel" } << "cypress" << false << false;
        QTest::newRow("manual, file dialog cancelled")
            << false << "switched" << QStringList { "GQZ3", "reject" } << "cypress" << false << false;
        QTest::newRow("manual, file refused")
            << false << "switched" << QStringList { "GQZ3", "file", "OK" } << "cypress" << false << false;
        QTest::newRow("server, Cypress choice cancelled")
            << true << "switched" << QStringList { "Cancel" } << "cypress" << false << false;
        // The only row in which a download runs, so it expects one request and the window still
        // locked at the end.
        QTest::newRow("server, download") << true << "switched" << QStringList { "GQZ3" } << "cypress" << false << true;
        QTest::newRow("server, still the GQZ3, cancelled")
            << true << "stayed" << QStringList { "Cancel" } << which << false << false;
        QTest::newRow("manual, still the GQZ3, cancelled")
            << false << "stayed" << QStringList { "Cancel" } << which << false << false;
        QTest::newRow("more than one device")
            << false << "second device" << QStringList { "OK" } << several << false << false;
        QTest::newRow("instrument left") << true << "left" << QStringList { "OK" } << NoDevice << false << false;
        QTest::newRow("instrument left, no row selected")
            << false << "left, other plugged" << QStringList { "OK" } << NoSelection << false << false;
        QTest::newRow("a type row selected")
            << true << "type row" << QStringList { "OK" } << NoSelection << false << false;
        // The console motherboard put in place asks for the channels and the family, then waits.
        // This is the only row where waits is set.
        QTest::newRow("console channels never came")
            << false << "motherboard" << QStringList { "Channels", "Photometry", "OK" } << which << true << false;
    }

    void usb3FollowUp()
    {
        QFETCH(bool, serverMode);
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, answers);
        QFETCH(QString, next);
        QFETCH(bool, waits);
        QFETCH(bool, locked);

        VEKUpdaterWidget widget(noTransports());
        Form form(&widget);
        const QString gqz3 = QStringLiteral("04D8-F57E-0102-05");
        const QString other = QStringLiteral("04D8-F57E-0103-05");
        // The GQZ3 is selected before its own update, which is what sets up the USB3 follow-up.
        selectDevice(widget, nsUpdater::GQZ3, QStringLiteral("GQZ3"), gqz3);
        {
            // The GQZ3's update sets the follow-up; a downloaded file puts
            // the flow in server mode (here its start is refused).
            QObject::disconnect(&widget, &VEKUpdaterWidget::sendRequestToNetwork, nullptr, nullptr);
            // Channels, then OK in server mode for the refusal box, or reject in manual mode for
            // the file dialog.
            DialogAnswerer user(
                { QStringLiteral("Channels"), serverMode ? QStringLiteral("OK") : QStringLiteral("reject") });
            if (serverMode) {
                widget.onUpdateDeviceClicked();
                widget.onNetworkReplyDownloadDoneReceived(QUrl(url(12, 4)).fileName());
            } else {
                widget.onUpdateDeviceManuallyClicked();
            }
            QCOMPARE(user.seen.size(), 2);
        }
        // An empty .img file, chosen wherever a row's answers say "file".
        const QString file = m_environment.filePath(QStringLiteral("Movra-FX3_V2.img"));
        QFile image(file);
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.close();
        for (QString& answer : answers) {
            if (answer == QLatin1String("file"))
                answer = QStringLiteral("file:") + file;
        }

        QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
        QSignalSpy requests(&widget, &VEKUpdaterWidget::sendRequestToNetwork);
        QSignalSpy messages(&widget, &VEKUpdaterWidget::sendMessageToStatusBar);
        // An in-progress report locks the window once before the success, so the lock count starts
        // at 1.
        widget.onFirmwareUpdaterResponseReceived(char(3), nsFirmware::InProgress, 99);
        QCOMPARE(lock.size(), 1);

        // The first answer, OK, accepts the USB3 question. The row's answers follow for the
        // restarted flow.
        DialogAnswerer user(QStringList { QStringLiteral("OK") } + answers);
        // Runs when each box appears, but acts only on the USB3 question. It changes the devices
        // or the selection while that question is still open.
        user.onShown = [&](const DialogAnswerer::Seen& seen) {
            if (seen.title != QLatin1String("USB3.x Driver Update"))
                return;
            if (meanwhile == QLatin1String("type row")) {
                form.tree->setCurrentItem(form.typeRow(nsUpdater::GQZ3));
                return;
            }
            if (meanwhile != QLatin1String("stayed") && meanwhile != QLatin1String("second device"))
                widget.onDeviceConnectionStatusReceived(nsUpdater::GQZ3, QString(), gqz3, false);
            if (meanwhile == QLatin1String("switched")) {
                widget.onSetUSB3CommunicationItemStatusReceived(false);
                widget.onDeviceConnectionStatusReceived(nsUpdater::USB3Driver, QStringLiteral("Cypress FX3 USB"),
                                                        QStringLiteral("04B4-00F3-0201-05"), true);
            } else if (meanwhile == QLatin1String("second device")
                       || meanwhile == QLatin1String("left, other plugged")) {
                widget.onDeviceConnectionStatusReceived(nsUpdater::KZR410, QStringLiteral("KZR410"), other, true);
            } else if (meanwhile == QLatin1String("motherboard")) {
                // The motherboard is put in place while the question is open and then selected, so
                // the restarted flow starts from it.
                widget.onSetMotherboardItemStatusReceived(false);
                widget.onDeviceConnectionStatusReceived(nsUpdater::Motherboard, QStringLiteral("Console MB"), other,
                                                        true);
                form.tree->setCurrentItem(form.typeRow(nsUpdater::Motherboard)->child(0));
            }
        };
        widget.onFirmwareUpdaterResponseReceived(char(4), nsFirmware::Success, 100);
        // The success's queued calls run here, showing the USB3 question and everything that
        // follows from it.
        deliverQueuedCalls(&widget);
        QCOMPARE(user.seen.size(), 1 + answers.size());
        QVERIFY(user.remaining().isEmpty());
        QCOMPARE(user.seen.first().title, QStringLiteral("USB3.x Driver Update"));
        if (!next.isEmpty())
            QVERIFY2(user.seen.at(1).kind == next || user.seen.at(1).text == next, qPrintable(user.seen.at(1).text));
        QVERIFY(!progressDialog()->isVisible());
        // One request only in the server download row, none in every other row.
        QCOMPARE(requests.size(), locked ? 1 : 0);

        if (waits) {
            // Locked through the wait, which ends without channels.
            QCOMPARE(lock.size(), 1);
            const QString notReceived = QStringLiteral("ERROR : Channel(s) connection wasn't received");
            QVERIFY(SignalWait([&] { return !messages.isEmpty() && messages.last().at(0).toString() == notReceived; })
                        .on(&widget, &VEKUpdaterWidget::sendMessageToStatusBar)
                        .wait(30000));
        }
        // Released once, right away, unless a download now holds the window.
        QCOMPARE(lock.size(), locked ? 1 : 2);
        QCOMPARE(lock.last().at(0).toBool(), locked);
    }

    // Declined: the success box; the window unlocks after it as after any update.
    void usb3FollowUpDeclined()
    {
        VEKUpdaterWidget widget(noTransports());
        selectDevice(widget, nsUpdater::GQZ3, QStringLiteral("GQZ3"), QStringLiteral("04D8-F57E-0102-05"));
        {
            // Channels, then reject for the file dialog. This manual GQZ3 update sets up the
            // follow-up without starting any download.
            DialogAnswerer user({ QStringLiteral("Channels"), QStringLiteral("reject") });
            widget.onUpdateDeviceManuallyClicked();
            QCOMPARE(user.seen.size(), 2);
        }
        // Cancel declines the USB3 question; OK closes the success box that comes after it.
        DialogAnswerer user({ QStringLiteral("Cancel"), QStringLiteral("OK") });
        widget.onFirmwareUpdaterResponseReceived(char(4), nsFirmware::Success, 100);
        deliverQueuedCalls(&widget);
        QCOMPARE(user.seen.size(), 2);
        QCOMPARE(user.seen.at(0).title, QStringLiteral("USB3.x Driver Update"));
        QCOMPARE(user.seen.at(1).text, CompletedText);
    }
};

// Creates the application object and runs every private slot as a test, initTestCase first and
// cleanupTestCase last. The moc include below is needed because Q_OBJECT is in this source file.
QTEST_MAIN(TestFirmwareUpdateFlow)
#include "tst_firmwareupdateflow.moc"
