/*
 * Holds the texts and buttons of every message box of the firmware update flow in one table,
 * indexed by UpdateFlowBox value, and hands out an entry by reference. Each entry gives the icon,
 * title, bold headline, detail text, up to two custom choice buttons and the standard buttons. A
 * further standard button follows: Cancel where Cancel is offered, Ok in ChannelsFirst, and none
 * elsewhere. Texts are stored untranslated, since QT_TRANSLATE_NOOP only marks them for Qt's
 * translation tools, and translation happens when a box is shown. Entries with %1, such as
 * FileNotAccessible, UpdateFailed or TabDownloadFailed, need the caller to fill it in.
 */
#include "app/updater/UpdateFlowBoxes.h"

#include "firmware/core/ProgressMessages.h"

#include <QCoreApplication>

#include <iterator>

namespace {

// The empty custom button, used in both slots of every box that has only standard buttons: no
// text, no message to borrow one from, InvalidRole and width 0. A real choice button sets one of
// the two text fields. WhichDevice and WhichPart give a literal text marked for translation here.
// MotherboardOrChannels points to ProgressMessages members, so its buttons read as the firmware
// engine words them. The role is the QMessageBox button role the button goes in with, and a width
// of 0 is given wherever ChoiceWidth is not.
constexpr UpdateFlowBoxButton NoButton { nullptr, nullptr, QMessageBox::InvalidRole, 0 };
// Used only for WhichDevice's two choice buttons, whose labels, such as "LightSource (1st Gen.)",
// run about twice as long as "Motherboard"; every other button gives 0.
constexpr int ChoiceWidth = 120;

// In the order of UpdateFlowBox. Every text is translated in the context
// "VEKUpdaterWidget" when shown, unless the box names its own: the firmware
// engine's notices keep the contexts their translations are filed under.
const UpdateFlowBoxTexts Boxes[] = {
    // SeveralDevices
    { QMessageBox::Warning, nullptr,
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>There are more than one device connected.</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Please remove all but the one device you want to update, then try again."),
      NoButton, NoButton, QMessageBox::Ok, QMessageBox::NoButton },
    // WrongPort
    { QMessageBox::Warning, nullptr,
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>Device not connected to the correct port.</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "To update, change the connection to the USB port and redo the update."),
      NoButton, NoButton, QMessageBox::Ok, QMessageBox::NoButton },
    // MotherboardOrChannels
    { QMessageBox::Question,
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Update Selection"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget",
                        "Do you want to update the <b>[Motherboard]</b> or the <b>[Channel(s)]</b> ?"),
      nullptr,
      { nullptr, &ProgressMessages::Motherboard, QMessageBox::YesRole, 0 },
      { nullptr, &ProgressMessages::Channels, QMessageBox::AcceptRole, 0 },
      QMessageBox::Cancel,
      QMessageBox::Cancel },
    // WhichDevice
    { QMessageBox::Question,
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Update Selection"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>Which device are you updating?</b>"),
      nullptr,
      { QT_TRANSLATE_NOOP("VEKUpdaterWidget", "LightSource (1st Gen.)"), nullptr, QMessageBox::YesRole, ChoiceWidth },
      { QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Console (1st Gen.)"), nullptr, QMessageBox::ActionRole, ChoiceWidth },
      QMessageBox::Cancel,
      QMessageBox::Cancel },
    // WhichPart
    { QMessageBox::Question,
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Update Selection"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>Which part are you updating?</b>"),
      nullptr,
      { QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Motherboard"), nullptr, QMessageBox::YesRole, 0 },
      { QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Channel(s)"), nullptr, QMessageBox::ActionRole, 0 },
      QMessageBox::Cancel,
      QMessageBox::Cancel },
    // ConsolePortChange
    { QMessageBox::Information, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Acquisition Console Update"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>Change USB connection port</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget",
                        "Disconnect the USB cable from [USB port] of the console and reconnect it into the [SERVICE "
                        "port] of the same console.\n\nDo it NOW.\n\nOnce done, press OK and you will then be able to "
                        "choose the firmware file (.mcs) and wait for the update to start automatically."),
      NoButton, NoButton, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel },
    // ChannelsFirst
    { QMessageBox::Warning, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "LightSource Update"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>Channel(s) needs to be update before the motherboard</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget",
                        "This will ensure a proper update. Throughout the installation, 2 files will be selected, "
                        "beginning with the channel(s) firmware file (.hex)"),
      NoButton, NoButton, QMessageBox::Ok, QMessageBox::Ok },
    // DeviceNotConnected
    { QMessageBox::Critical, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Error"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>Selected device doesn't seem to be connected.</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Please verify your connections and try again."), NoButton, NoButton,
      QMessageBox::Ok, QMessageBox::NoButton },
    // FileNotAccessible
    { QMessageBox::Critical, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Error"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>Downloaded/Selected file doesn't seem to be accessible [%1].</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget",
                        "Please make sure you have all the rights to use that file and make sure your firewall or "
                        "another program doesn't block/use your file. Try again after those verifications have been "
                        "done."),
      NoButton, NoButton, QMessageBox::Ok, QMessageBox::NoButton },
    // FileNotUsable
    { QMessageBox::Critical, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Error"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>Downloaded/Selected file cannot be used for programming [%1].</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget",
                        "Please make sure you got the correct file. If you have any interrogation about what you're "
                        "doing, please contact Movra Support and we will make sure you program the correct device "
                        "with the correct firmware"),
      NoButton, NoButton, QMessageBox::Ok, QMessageBox::NoButton },
    // MotherboardStepFailed
    { QMessageBox::Critical, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Error"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>A problem occured while updating the firmware.</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget",
                        "Please verify your connections and try again.\n\nError Information : Motherboard couldn't "
                        "be updated after the channel(s)"),
      NoButton, NoButton, QMessageBox::Ok, QMessageBox::NoButton },
    // UpdateFailed
    { QMessageBox::Critical, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Updating Firmware"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>A problem occured while updating the firmware.</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Please verify your connections and try again.\n\nError information : %1"),
      NoButton, NoButton, QMessageBox::Ok, QMessageBox::NoButton },
    // Usb3FollowUp
    { QMessageBox::Information, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "USB3.x Driver Update"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>Do you want to update the USB3.x Driver as well ?</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget",
                        "Turn off your device and change the O/P Switch to programmming mode [P]\n\nDo it NOW.\n\n"
                        "Once done, start the device again, and once it's recognized in the list press OK.\n\n"
                        "[MANUAL UPDATE] Choose the firmware file (.img) and wait for the update to start "
                        "automatically.\n[SERVER UPDATE] The update should start automatically after downloading the "
                        "firmware file (.img)."),
      NoButton, NoButton, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel },
    // UpdateCompleted
    { QMessageBox::Information, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Updating Firmware"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>Update completed successfully!</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget",
                        "After pressing OK, the driver might disconnect automatically. In that case, it will reappear "
                        "in the software. Please wait for this to complete (can take up to 10 seconds).\n\nMake sure "
                        "to power cycle (OFF/ON) your driver after Movra Maintenance Tool has been closed.\n\n[EP/FP "
                        "Console]\nMake sure to remove USB cable from [SERVICE] port and put it back into [USB] "
                        "port.\n\n[GQZ3 / TV720]\nMake sure to switch back programming switch [O/P] to operating mode "
                        "[O]."),
      NoButton, NoButton, QMessageBox::Ok, QMessageBox::NoButton },
    // DownloadFailed
    { QMessageBox::Critical, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Error"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>The download failed.</b>"),
      // Not only the network's: a refused address or a file that cannot be
      // saved fails a download too, and the reason says which.
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Nothing was installed or programmed.\n\nError information : %1"), NoButton,
      NoButton, QMessageBox::Ok, QMessageBox::NoButton },
    // WrongPortDetected
    { QMessageBox::Warning, QT_TRANSLATE_NOOP("FirmwareUpdater", "Wrong port detected"), nullptr, nullptr, NoButton,
      NoButton, QMessageBox::Ok, QMessageBox::NoButton, "FirmwareUpdater", &ProgressMessages::WrongPortDetected },
    // ChannelsNotProgrammed; its title is not marked for translation, so it
    // stays as it is in every language.
    { QMessageBox::Critical, "Can't programm channels",
      QT_TRANSLATE_NOOP("LightsourceChannelCommunicator",
                        "<b>There was an error programming the channels.</b><br>Please verifiy if the channel's pins "
                        "are correctly configured."),
      nullptr, NoButton, NoButton, QMessageBox::Ok, QMessageBox::NoButton, "LightsourceChannelCommunicator" },
    // NoDeviceConnected
    { QMessageBox::Information, nullptr,
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>No instrument that this program updates is connected.</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget",
                        "Connect the instrument you want to update, then try again.\n\nA camera is not updated by "
                        "this program: its drivers can be downloaded from the camera vendor's page, %1"),
      NoButton, NoButton, QMessageBox::Ok, QMessageBox::NoButton },
    // UpdateRunning
    { QMessageBox::Warning, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Updating Firmware"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>An update is already running.</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Wait until it has ended, then try again."), NoButton, NoButton,
      QMessageBox::Ok, QMessageBox::NoButton },
    // MotherboardNotUpdated
    { QMessageBox::Warning, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "LightSource Update"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>The channel(s) were updated, but the motherboard was not.</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Start the update again to update the motherboard."), NoButton, NoButton,
      QMessageBox::Ok, QMessageBox::NoButton },
    // NoDeviceSelected
    { QMessageBox::Information, nullptr, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>No device is selected.</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Select the device you want to update in the list, then try again."),
      NoButton, NoButton, QMessageBox::Ok, QMessageBox::NoButton },
    // NotAFirmwareFile
    { QMessageBox::Critical, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Error"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>The update server's file cannot be used for programming [%1].</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget",
                        "Only Intel-HEX (.hex), MCS (.mcs) and FX3 image (.img) files can be programmed, so it was not "
                        "downloaded. Please contact Movra Support."),
      NoButton, NoButton, QMessageBox::Ok, QMessageBox::NoButton },
    // NoFirmwareAddress
    { QMessageBox::Critical, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Error"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>The update server offers no firmware file for this device.</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Nothing was downloaded. Please contact Movra Support."), NoButton,
      NoButton, QMessageBox::Ok, QMessageBox::NoButton },
    // TabDownloadFailed; a firmware update may be programming meanwhile, so
    // it speaks of this file alone. The error information follows.
    { QMessageBox::Critical, QT_TRANSLATE_NOOP("VEKUpdaterWidget", "Error"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "<b>The download failed.</b>"),
      QT_TRANSLATE_NOOP("VEKUpdaterWidget", "The file [%1] was not downloaded: nothing of it was installed."), NoButton,
      NoButton, QMessageBox::Ok, QMessageBox::NoButton },
};

// Counts the entries against the enum. TabDownloadFailed + 1 must equal the number of entries, 24
// here, so TabDownloadFailed is 23. A box added to the enum before TabDownloadFailed without an
// entry, or an entry added or removed on its own, fails the build. A value added after
// TabDownloadFailed is not counted, so it must become the new last term here. Order is not
// checked: an entry placed out of order still compiles and shows another box's texts, so a new
// entry goes where its value falls, with a comment naming it.
static_assert(std::size(Boxes) == std::size_t(UpdateFlowBox::TabDownloadFailed) + 1, "one entry per box, in order");

} // namespace

// Picks the entry by position; with the table in enum order, SeveralDevices is Boxes[0], WrongPort
// Boxes[1] and TabDownloadFailed Boxes[23]. The box must be one of the enum's values, as no range
// check is made. The reference points into a static array, so it stays valid for the whole run and
// can be kept. Callers must allow for nullptr text fields. Four boxes have no title and five have
// no detail text. WrongPortDetected has neither headline nor detail and carries
// ProgressMessages::WrongPortDetected instead.
const UpdateFlowBoxTexts& updateFlowBoxTexts(UpdateFlowBox box)
{
    return Boxes[std::size_t(box)];
}
