/*
 * Runs an update on the updater widget in which the instrument never returns after its reset, once
 * for each way of finding it again: USB, serial and the USB3 boot chip. initTestCase serves a
 * firmware catalogue and its files from the local HTTPS server, keeps the reference flash images
 * and installs a boot programmer script that succeeds. notBack builds the simulated device for its
 * row, lets the widget find and check it, and answers the update's dialogs until the failure box
 * with the not-back reason. The same widget must then find, read and update a motherboard plugged
 * afterwards, whose flash is compared with the reference images.
 */
#include "app/catalogue/UpdaterInformationHandler.h"
#include "app/updater/VEKUpdaterWidget.h"
#include "firmware/programmer/BootCypressFX3Communicator.h"
#include "tests/firmware/programmer/sim/SimInertialModule.h"
#include "tests/support/CatalogueServer.h"
#include "tests/support/IntelHex.h"
#include "tests/support/MotherboardRoad.h"
#include "tests/support/ProgrammerScripts.h"
#include "tests/support/PseudoRandomBytes.h"
#include "tests/support/RoadSupport.h"
#include "tests/support/WidgetFixtures.h"
#include "tests/support/WidgetTestEnvironment.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace {

// First poll, version burst, and room for a loaded machine.
constexpr int FoundMs = 1500 + 3000 + 20000;
// Reset, the re-find 3000 ms later (6000 ms after the FX3 chip's RAM load),
// and room.
constexpr int FailureMs = 60000;

// The failure box's informative text is only required to end with this, so any detail placed
// before it still passes.
const QString NotBackReason =
    QStringLiteral("The specified device did not reconnect by itself. Try reconnecting it manually.");
const QString ChannelFile = QStringLiteral("Movra-LS_Default_Firmware_V4.2.hex");
const QString MotherboardFile = QStringLiteral("Movra-PQW_Firmware_V3.2.hex");

// Builds one catalogue entry whose version, address and filter are each a one-element array; the
// address is the web host, the served folder and the file name joined by slashes.
QJsonObject entry(const QString& version, const QString& file, const QString& filter)
{
    return { { QStringLiteral("Version"), QJsonArray { version } },
             { QStringLiteral("URLS"), QJsonArray { MovraWebHost + QLatin1Char('/') + ServedFolder + file } },
             { QStringLiteral("Filters"), QJsonArray { filter } } };
}

} // namespace

// An instrument that does not come back after its reset, whichever way it
// was to be found again: the window shows the one failure and is free
// again, and a light source plugged afterwards gets its row and its
// versions and is updated, channels and motherboard.
class TestInstrumentNotBack : public QObject
{
    Q_OBJECT

    WidgetTestEnvironment m_environment;
    // Started once in initTestCase and shared by every data row, so the catalogue and files are
    // written only once.
    CatalogueServer m_server;
    // The flash the served channel and motherboard files leave.
    QByteArray m_channelImage;
    // Filled in initTestCase before any row runs; notBack compares the simulated channel and
    // motherboard flash against these.
    QByteArray m_motherboardImage;

private slots:
    void initTestCase()
    {
        // A failed environment setup ends the whole test case here, before any file is served.
        QVERIFY(m_environment.setUp());
        // Serves under the host part of the web host address, so the widget's catalogue and file
        // requests reach this local server.
        QVERIFY(m_server.start(QStringLiteral(MOVRA_HTTPS_SERVER), QUrl(MovraWebHost).host()));
        // The channel and motherboard files are built from the same imageBytes arguments as the
        // local hex files written below, so the reference images match what an update leaves in
        // flash.
        const QHash<QString, QByteArray> files {
            { QStringLiteral("Movra-HLX58_Firmware_V2.6.hex"), IntelHex::file(road::imageOf(QStringLiteral("HLX58"))) },
            { QStringLiteral("Movra-IMU_Firmware_V9.9.hex"), pseudoRandomBytes(2048, 31) },
            { QStringLiteral("Movra-USB3_Firmware_V1.2.img"), pseudoRandomBytes(2048, 32) },
            { ChannelFile, IntelHex::file({ { 0u, mbroad::imageBytes(1280, 51) } }) },
            { MotherboardFile, IntelHex::file({ { 0u, mbroad::imageBytes(1024, 52) } }) },
        };
        // Every served write is verified; a file missing from the server would otherwise show up
        // later only as a timeout.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(m_server.writeFile(ServedFolder + it.key(), it.value()));
        // The reference comes from writing the same bytes to a local hex file; an empty result is
        // caught by the checks just below.
        m_channelImage =
            mbroad::reference(mbroad::writeHex(m_environment.filePath(ChannelFile), mbroad::imageBytes(1280, 51)));
        m_motherboardImage =
            mbroad::reference(mbroad::writeHex(m_environment.filePath(MotherboardFile), mbroad::imageBytes(1024, 52)));
        // Both images must be non-empty, since comparing an empty left() prefix would pass
        // whatever the flash holds.
        QVERIFY(!m_channelImage.isEmpty());
        QVERIFY(!m_motherboardImage.isEmpty());
        // Each type is keyed by its identifier as a decimal string. The motherboard entry carries
        // only an address, with no version or filter.
        const QJsonObject root {
            { QStringLiteral("Firmwares"), 1 },
            { QString::number(nsUpdater::AssistedRotaryJoint),
              entry(QStringLiteral("2.6"), QStringLiteral("Movra-HLX58_Firmware_V2.6.hex"),
                    QStringLiteral("Movra-HLX58_Firmware_V*.hex")) },
            { QString::number(nsUpdater::IMU),
              entry(QStringLiteral("9.9"), QStringLiteral("Movra-IMU_Firmware_V9.9.hex"),
                    QStringLiteral("Movra-IMU_Firmware_V*.hex")) },
            { QString::number(nsUpdater::USB3Driver),
              entry(QStringLiteral("1.2"), QStringLiteral("Movra-USB3_Firmware_V1.2.img"),
                    QStringLiteral("Movra-USB3_Firmware_V*")) },
            { QString::number(nsUpdater::LightSource),
              entry(QStringLiteral("4.2"), ChannelFile, QStringLiteral("Movra-LS_Default_Firmware_V*.hex")) },
            { QString::number(nsUpdater::Motherboard),
              QJsonObject { { QStringLiteral("URLS"),
                              QJsonArray { MovraWebHost + QLatin1Char('/') + ServedFolder + MotherboardFile } } } },
        };
        // Written to the path the widget reads the firmware catalogue from, so checking a device
        // fetches these entries.
        QVERIFY(m_server.writeFile(QStringLiteral("downloads/.updates/firmwares/firmwares_admin.json"),
                                   QJsonDocument(root).toJson()));
        // Installs the boot programmer as a script that succeeds, so in the USB3 row the failure
        // that follows comes from the chip not returning, not from the programmer.
        QVERIFY(ProgrammerScripts::install(QDir::currentPath(), QLatin1String(BootCypressFX3Communicator::Program),
                                           ProgrammerScripts::Behaviour::Succeeds));
    }

    // One row per way of finding the device again; the value chooses which simulated device
    // notBack builds.
    void notBack_data()
    {
        // Compared against fixed strings in notBack; any value other than "usb" or "serial" builds
        // the USB3 chip.
        QTest::addColumn<QString>("reFind");
        // A USB joint that vanishes after its reset.
        QTest::newRow("USB") << "usb";
        // An inertial module on a pseudo-terminal that stays away after its reset.
        QTest::newRow("serial") << "serial";
        // The boot-mode chip that is unplugged once its row leaves the tree.
        QTest::newRow("USB3") << "usb3";
    }

    // The device is found, checked and updated; the update must end in the one failure box, and
    // the widget must then serve a light source plugged afterwards.
    void notBack()
    {
        QFETCH(QString, reFind);
        // Bus and port list are shared with the widget through TestTransports, so a device plugged
        // onto them later is seen by the same widget.
        auto bus = QSharedPointer<SimUsbBus>::create();
        auto ports = QSharedPointer<TestPortList>::create();
        // Held outside the widget's scope so these devices outlive the widget and are released
        // only at the very end.
        std::unique_ptr<UsbInstrument> joint;
        std::unique_ptr<sim::InertialModule> module;
        QSharedPointer<SimUsbDevice> chip;
        // Defaults to the joint's type; the serial and USB3 branches overwrite it so typeRow picks
        // the right row.
        int type = nsUpdater::AssistedRotaryJoint;
        // Dialog answers are given in order. The USB3 row puts one extra answer first, which is
        // why seen.size() is compared with answers.size() and not with one.
        QStringList answers { QStringLiteral("OK") };
        if (reFind == QLatin1String("usb")) {
            joint = std::make_unique<UsbInstrument>(bus, road::profileOf(QStringLiteral("HLX58")), 2, 5);
            // With this set, the joint leaves the bus after its reset, so the widget's re-find
            // over USB finds nothing.
            joint->core().setVanishesAfterReset(true);
        } else if (reFind == QLatin1String("serial")) {
            type = nsUpdater::IMU;
            sim::InertialModule::Profile profile;
            // Keeps the module from coming back on the serial line after its reset.
            profile.comesBack = false;
            module = std::make_unique<sim::InertialModule>(ports, profile);
            // start needs a pseudo-terminal; where none can be opened, the row is skipped rather
            // than failed.
            if (!module->start())
                QSKIP("no pseudo-terminal can be opened here");
        } else {
            // The FX3 chip in its boot mode, which leaves the bus for good
            // once the boot programmer has run.
            type = nsUpdater::USB3Driver;
            // The extra answer goes in front, so it is used for the first box this row shows
            // before the failure box.
            answers.prepend(QStringLiteral("GQZ3"));
            SimUsbDeviceSetup setup;
            setup.vendorId = 0x04B4;
            setup.productId = 0x00F3;
            setup.port = 4;
            setup.address = 9;
            setup.product = QStringLiteral("WestBridge");
            // Kept in chip so the removal handler can unplug this exact device.
            chip = bus->plug(setup);
        }
        {
            // Inner scope: the widget is destroyed before the simulated devices are released
            // below.
            VEKUpdaterWidget widget(TestTransports().usbOver(bus).serialOver(ports).shared());
            Form form(&widget);
            QTreeWidgetItem* typeRow = form.typeRow(type);
            // Waits up to FoundMs for one device row under the type row.
            QVERIFY(waitForDevices(form, typeRow, 1, FoundMs));
            // Serves as the connection's context, so the lambda is disconnected once this scope
            // ends.
            QObject pullChip;
            if (chip) {
                // When the widget removes the chip's row, the handler unplugs the chip to mimic it
                // leaving the bus for good. Resetting chip makes this happen once, since later
                // removals find chip null.
                connect(form.tree->model(), &QAbstractItemModel::rowsRemoved, &pullChip, [&] {
                    if (chip && typeRow->childCount() == 0) {
                        bus->unplug(chip);
                        chip.reset();
                    }
                });
            }
            // Select the found device and press check; update becomes enabled only once the check
            // has results, which the test waits up to 10 s for.
            form.tree->setCurrentItem(typeRow->child(0));
            form.check->click();
            QVERIFY(waitUntilEnabled(form.update, 10000));

            // Set up before the update, so its last emission shows whether closing was allowed
            // again after the failure.
            QSignalSpy lock(&widget, &VEKUpdaterWidget::sendDisableCloseBehavior);
            {
                DialogAnswerer user(answers);
                form.update->click();
                // Either box ends the wait, so a wrongly completed update fails on the comparisons
                // below and not by timing out.
                QVERIFY(waitForBox(user, { FailedText, CompletedText }, FailureMs));
                QCOMPARE(user.seen.size(), answers.size());
                QCOMPARE(user.seen.last().text, FailedText);
                QVERIFY2(user.seen.last().informative.endsWith(NotBackReason),
                         qPrintable(user.seen.last().informative));
                // A last emission of false means the window is free to close again.
                QCOMPARE(lock.last().at(0).toBool(), false);
            }

            // Plugged afterwards: read, shown with its versions, and updated.
            auto board = std::make_unique<UsbMotherboard>(bus, sim::lightSourceMotherboard(3), 3, 20);
            // The same widget with no restart, which shows it still finds new devices after the
            // failed one.
            QTreeWidgetItem* lightSources = form.typeRow(nsUpdater::LightSource);
            QVERIFY(waitForDevices(form, lightSources, 1, FoundMs));
            // value(0) returns a default record when the list is empty, so the uid comparison
            // below also catches a missing record.
            const FirmwareInformation record =
                widget.informationHandler()->getFirmwareInformationList(nsUpdater::LightSource).value(0);
            QCOMPARE(record.uid, board->uid());
            // Motherboard, channel and bootloader versions as read from the board built by
            // lightSourceMotherboard.
            QCOMPARE((QStringList { record.motherboardInstalledVersion, record.channelInstalledVersion,
                                    record.bootloaderVersion }),
                     (QStringList { "3.1.0", "4.1.0", "1.3" }));
            form.tree->setCurrentItem(lightSources->child(0));
            // Enabled at once on selection, with no check press, because the catalogue was already
            // fetched for the failed device.
            QVERIFY(form.update->isEnabled());
            DialogAnswerer user({ QStringLiteral("OK") });
            form.update->click();
            // Allows the motherboard update's own time plus 20 s of room.
            QVERIFY(waitForBox(user, { CompletedText, FailedText }, mbroad::UpdateMs + 20000));
            QCOMPARE(user.seen.size(), 1);
            QCOMPARE(user.seen.first().text, CompletedText);
            sim::Motherboard& core = board->core();
            // Only a prefix as long as the image is compared; flash beyond it is not checked. Hex
            // form makes a mismatch readable.
            QCOMPARE(core.channelFlash(0).left(m_channelImage.size()).toHex(), m_channelImage.toHex());
            QCOMPARE(core.flashBytes().left(m_motherboardImage.size()).toHex(), m_motherboardImage.toHex());
            // The update reset the board exactly once.
            QCOMPARE(core.resets(), 1);
            // Released while the widget still exists, on the bus the widget watches.
            board.reset();
        }
        // Released after the widget's scope ends, so the widget never outlives the devices it
        // talked to.
        joint.reset();
        module.reset();
    }
};

// Provides main() for this test object, and the moc include below supplies its meta-object code.
QTEST_MAIN(TestInstrumentNotBack)
#include "tst_instrumentnotback.moc"
