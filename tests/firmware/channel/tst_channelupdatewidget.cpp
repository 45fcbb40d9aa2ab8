/*
 * Drives the updater widget against a simulated USB light source motherboard and a local HTTPS
 * catalogue server, with message boxes and file dialogs answered in order by a DialogAnswerer.
 * initTestCase moves HOME, the install root and the current directory into a temporary directory,
 * starts the server and publishes the two firmware images. Both tests build a bus and board, wait
 * for the device under the light source row, select it and fetch the catalogue before clicking
 * update or manual. twoStep checks that the channel images, then the motherboard image, reach the
 * simulated flash. motherboardStepEnded checks that a cancelled or refused motherboard file leaves
 * the motherboard untouched and ends the flow.
 */
#include "app/updater/DisplayTables.h"
#include "app/updater/VEKUpdaterWidget.h"
#include "icons/IconFont.h"
#include "tests/support/CatalogueServer.h"
#include "tests/support/IntelHex.h"
#include "tests/support/MotherboardRoad.h"
#include "tests/support/UsbInstrument.h"
#include "tests/support/WidgetFixtures.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace mbroad;

namespace {

// Text of the final box when the channels were written but the motherboard step stopped;
// motherboardStepEnded expects it as the last box seen in both rows.
const QString NotUpdatedText = QStringLiteral("<b>The channel(s) were updated, but the motherboard was not.</b>");

// The image with the first record's checksum one off: the reader refuses it.
QString writeDamagedHex(const QString& path, const QByteArray& image)
{
    QByteArray content = IntelHex::file({ { 0u, image } });
    // The first record line ends at the first CRLF, so last indexes its final character, the low
    // hex digit of that record's checksum.
    const int last = content.indexOf("\r\n") - 1;
    // Swapping that digit between '0' and '1' keeps the line valid hex text while its checksum no
    // longer matches the record.
    content[last] = content.at(last) == '0' ? '1' : '0';
    QFile file(path);
    // An empty return tells the caller the file was not written; the test checks for it before
    // going on.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

} // namespace

// A light source on the simulated USB bus updated from the Devices tab, from
// files chosen in the file dialog or from the served catalogue: its
// channels, then, when they ask for it, its motherboard.
class TestChannelUpdateWidget : public QObject
{
    Q_OBJECT

private:
    // Holds the home, install and working directories for the whole run; everything in it goes
    // when the test object is destroyed.
    QTemporaryDir m_work;
    // Serves files for the web host; started once in initTestCase and rewritten by
    // checkForUpdates.
    CatalogueServer m_server;

    // The served catalogue: a channel firmware for light sources and the
    // motherboard addresses.
    bool checkForUpdates(Form& form)
    {
        // URLs use the same host the server was started for, so the widget's downloads reach
        // m_server.
        const QString host = MovraWebHost + QLatin1Char('/');
        // The "Filters" pattern matches the channel file name the tests write on the desktop.
        QJsonObject channels {
            { QStringLiteral("Version"), QJsonArray { QStringLiteral("4.2") } },
            { QStringLiteral("URLS"), QJsonArray { host + "downloads/firmwares/Movra-LS_Default_Firmware_V4.2.hex" } },
            { QStringLiteral("Filters"), QJsonArray { QStringLiteral("Movra-LS_Default_Firmware_V*.hex") } }
        };
        QJsonObject motherboards { { QStringLiteral("URLS"),
                                     QJsonArray { host + "downloads/firmwares/Movra-PQW_Firmware_V3.2.hex",
                                                  host + "downloads/firmwares/kjw.hex" } } };
        // Type entries are keyed by the numeric device identifier as a string; "Firmwares" equals
        // the number of type entries here.
        QJsonObject root { { QStringLiteral("Firmwares"), 2 },
                           { QString::number(nsUpdater::LightSource), channels },
                           { QString::number(nsUpdater::Motherboard), motherboards } };
        // The catalogue is written before the check is clicked, so the widget fetches this content
        // and not an earlier one.
        if (!m_server.writeFile(QStringLiteral("downloads/.updates/firmwares/firmwares_admin.json"),
                                QJsonDocument(root).toJson()))
            return false;
        form.check->click();
        // The manual button turning enabled within 10 s is taken as the check having finished; a
        // false return from the write or the wait is reported by the caller's QVERIFY.
        return waitUntilEnabled(form.manual, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        // HOME must point into the work directory before any QStandardPaths call, so the desktop
        // used below resolves inside it.
        qputenv("HOME", m_work.filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("MOVRA_INSTALL_ROOT", m_work.filePath(QStringLiteral("install")).toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_work.path()));
        // The tests write their chosen hex files on this desktop, so it has to exist first.
        QVERIFY(QDir().mkpath(QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0)));
        auto iconFont = QSharedPointer<IconFont>::create();
        iconFont->loadStyleFonts();
        // Widgets draw their icons from this shared font; cleanupTestCase clears it again.
        QWidgetWithAccessToIconFont::setIconFontInstance(iconFont);
        QVERIFY(m_server.start(QStringLiteral(MOVRA_HTTPS_SERVER), QUrl(MovraWebHost).host()));
        // The served files hold the same images as the chosen ones.
        QVERIFY(m_server.writeFile(QStringLiteral("downloads/firmwares/Movra-LS_Default_Firmware_V4.2.hex"),
                                   IntelHex::file({ { 0u, imageBytes(1280, 51) } })));
        // Sizes and seeds match the files the tests write, so catalogue and manual updates expect
        // the same flash contents.
        QVERIFY(m_server.writeFile(QStringLiteral("downloads/firmwares/Movra-PQW_Firmware_V3.2.hex"),
                                   IntelHex::file({ { 0u, imageBytes(1024, 52) } })));
    }

    void cleanupTestCase() { QWidgetWithAccessToIconFont::setIconFontInstance({}); }

    void twoStep_data()
    {
        // Rows cross the motherboard firmware major, 3 for the direct path and 2 for the older
        // one, with the source of the files.
        QTest::addColumn<int>("firmwareMajor");
        QTest::addColumn<bool>("fromCatalogue");
        QTest::newRow("direct path, chosen files") << 3 << false;
        QTest::newRow("older path, chosen files") << 2 << false;
        QTest::newRow("direct path, from the catalogue") << 3 << true;
        QTest::newRow("older path, from the catalogue") << 2 << true;
    }
    void twoStep()
    {
        QFETCH(int, firmwareMajor);
        QFETCH(bool, fromCatalogue);
        auto bus = QSharedPointer<SimUsbBus>::create();
        // The board stays on the bus for the whole widget scope and is reset only after the widget
        // is gone.
        auto board = std::make_unique<UsbMotherboard>(bus, sim::lightSourceMotherboard(quint8(firmwareMajor)), 3, 5);
        const QString desktop = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
        const QString channelPath = writeHex(desktop + "/Movra-LS_Default_Firmware_V4.2.hex", imageBytes(1280, 51));
        const QString motherboardPath = writeHex(desktop + "/Movra-PQW_Firmware_V3.2.hex", imageBytes(1024, 52));
        {
            // The widget lives in an inner scope so it is destroyed before the board and the files
            // are removed.
            VEKUpdaterWidget widget(simulatedUsbTransports(bus).shared());
            Form form(&widget);
            // Shown under the type its channel version gives it.
            QTreeWidgetItem* lightSources = form.typeRow(nsUpdater::LightSource);
            QVERIFY(lightSources);
            // Waits until one device child appears under the light source row.
            QVERIFY(waitForDevices(form, lightSources, 1, FoundAndReadMs));
            form.tree->setCurrentItem(lightSources->child(0));
            QVERIFY(checkForUpdates(form));

            // Created before the click so it records every close-lock change during the update.
            QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
            // Answers are used in order: the catalogue path confirms only the completion box; the
            // manual path confirms the channels-first notice, picks the channel file, then the
            // motherboard file, and confirms completion.
            const QStringList answers =
                fromCatalogue ? QStringList { QStringLiteral("OK") }
                              : QStringList { QStringLiteral("OK"), QStringLiteral("file:") + channelPath,
                                              QStringLiteral("file:") + motherboardPath, QStringLiteral("OK") };
            DialogAnswerer user(answers);
            // The button to be clicked must already be enabled after the catalogue check.
            QVERIFY(fromCatalogue ? form.update->isEnabled() : form.manual->isEnabled());
            (fromCatalogue ? form.update : form.manual)->click();
            // The update time plus a 10 s margin for the completion box.
            QVERIFY(waitForBox(user, { CompletedText }, UpdateMs + 10000));
            // Equal counts mean no dialog appeared beyond the scripted ones.
            QCOMPARE(user.seen.size(), answers.size());
            if (!fromCatalogue) {
                // The channels first, then the motherboard, each from its file.
                QCOMPARE(user.seen.at(0).text,
                         QStringLiteral("<b>Channel(s) needs to be update before the motherboard</b>"));
                QCOMPARE(user.seen.at(1).kind, QStringLiteral("file"));
                QCOMPARE(user.seen.at(2).kind, QStringLiteral("file"));
                QCOMPARE(user.seen.at(2).title, QStringLiteral("Choose the Motherboard Firmware File (.hex)"));
                // The motherboard dialog's name filters must accept the chosen file's name.
                QVERIFY(QDir::match(user.seen.at(2).nameFilters, QFileInfo(motherboardPath).fileName()));
            }

            // The channels and the motherboard hold their images.
            const QByteArray channelImage = reference(channelPath);
            const QByteArray motherboardImage = reference(motherboardPath);
            sim::Motherboard& core = board->core();
            // Only the image-length prefix of each channel's flash is compared, for channels 0 and
            // 1.
            QCOMPARE(core.channelFlash(0).left(channelImage.size()).toHex(), channelImage.toHex());
            QCOMPARE(core.channelFlash(1).left(channelImage.size()).toHex(), channelImage.toHex());
            QCOMPARE(core.flashBytes().left(motherboardImage.size()).toHex(), motherboardImage.toHex());
            // The motherboard is reset exactly once after being written.
            QCOMPARE(core.resets(), 1);
            // Closing is allowed again after the success box.
            QVERIFY(SignalWait([&] { return !lock.isEmpty() && !lock.last().at(0).toBool(); })
                        .on(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior)
                        .wait(15000));
        }
        // Files are removed so the next row writes fresh ones on the desktop.
        board.reset();
        QFile::remove(channelPath);
        QFile::remove(motherboardPath);
    }

    // The motherboard step of a manual update that updates nothing, its file
    // dialog cancelled or its file refused on opening, ends the update: the
    // channels keep their new image, the motherboard is untouched, no
    // dialog stays up, the window may close and the user is told.
    void motherboardStepEnded_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("file dialog cancelled") << false;
        // The refused row offers the damaged hex, which the reader rejects on opening.
        QTest::newRow("file refused") << true;
    }
    void motherboardStepEnded()
    {
        QFETCH(bool, refused);
        auto bus = QSharedPointer<SimUsbBus>::create();
        auto board = std::make_unique<UsbMotherboard>(bus, sim::lightSourceMotherboard(3), 3, 5);
        const QString desktop = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
        const QString channelPath = writeHex(desktop + "/Movra-LS_Default_Firmware_V4.2.hex", imageBytes(1280, 51));
        // The damaged file carries a name other than the served 3.2 image.
        const QString damaged = writeDamagedHex(desktop + "/Movra-PQW_Firmware_V3.3.hex", imageBytes(1024, 52));
        QVERIFY(!damaged.isEmpty());
        {
            VEKUpdaterWidget widget(simulatedUsbTransports(bus).shared());
            Form form(&widget);
            QTreeWidgetItem* lightSources = form.typeRow(nsUpdater::LightSource);
            // The extra 10 s allows for a slower first discovery in this test.
            QVERIFY(waitForDevices(form, lightSources, 1, FoundAndReadMs + 10000));
            form.tree->setCurrentItem(lightSources->child(0));
            QVERIFY(checkForUpdates(form));
            // Snapshot taken before the click, compared in full afterwards.
            const QByteArray motherboardBefore = board->core().flashBytes();

            QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
            QStringList answers { QStringLiteral("OK"), QStringLiteral("file:") + channelPath };
            // Refused row: the damaged file, then OK for the access error box; cancelled row:
            // reject closes the file dialog.
            answers << (refused ? QStringList { QStringLiteral("file:") + damaged, QStringLiteral("OK") }
                                : QStringList { QStringLiteral("reject") });
            // The last OK answers the not-updated box.
            answers << QStringLiteral("OK");
            DialogAnswerer user(answers);
            form.manual->click();
            // Any of the three ending texts stops the wait, so a wrong ending fails at the text
            // check below rather than by timing out.
            QVERIFY(waitForBox(user, { NotUpdatedText, FailedText, CompletedText }, UpdateMs + 10000));
            QCOMPARE(user.seen.size(), answers.size());
            // In both rows the third dialog is the motherboard file dialog.
            QCOMPARE(user.seen.at(2).title, QStringLiteral("Choose the Motherboard Firmware File (.hex)"));
            if (refused)
                QCOMPARE(
                    user.seen.at(3).text,
                    QStringLiteral("<b>Downloaded/Selected file doesn't seem to be accessible [%1].</b>").arg(damaged));
            QCOMPARE(user.seen.last().text, NotUpdatedText);
            // The progress dialog is either gone or hidden.
            QVERIFY(!progressDialog() || !progressDialog()->isVisible());
            QVERIFY(!lock.isEmpty());
            // The last close-lock signal released the lock.
            QCOMPARE(lock.last().at(0).toBool(), false);
            // The flow has ended: the buttons are back.
            QVERIFY(form.manual->isEnabled());

            const QByteArray channelImage = reference(channelPath);
            sim::Motherboard& core = board->core();
            QCOMPARE(core.channelFlash(0).left(channelImage.size()).toHex(), channelImage.toHex());
            // The whole motherboard flash equals the snapshot, and no reset happened.
            QCOMPARE(core.flashBytes().toHex(), motherboardBefore.toHex());
            QCOMPARE(core.resets(), 0);
        }
        board.reset();
        QFile::remove(channelPath);
        QFile::remove(damaged);
    }
};

// Builds main, which creates the application and runs the private slots; the moc include supplies
// the Q_OBJECT code for this class.
QTEST_MAIN(TestChannelUpdateWidget)
#include "tst_channelupdatewidget.moc"
