#pragma once

#include <QString>

// The state of the Devices tab's firmware update,
// from a press on "Update from server" or "Update manually" to the update's
// result box, held by the updater widget in one value.
//
// A press on either button starts an update afresh (startAfresh). What an
// update carries on from the one before stays: the USB3 driver follow-up that
// an earlier update of a GQZ3 or TV720 asked for, and the mode whose flow that
// follow-up restarts.
// The motherboard step after a channel update is the second step of the same
// update: it sets its phase itself and does not start afresh.
// Plugin and software downloads are not part of it: they keep their own state.
struct FirmwareUpdateSession
{
    // The update to start is the motherboard part of a device that has one.
    bool motherboardPhase = false;
    // The file comes from a download (true) or from the user's choice (false).
    bool serverMode = false;
    // After a successful update, offer to update the USB3 driver as well;
    // cleared only by OK in that question.
    bool usb3FollowUp = false;
    // A console channel update waits for the channels on the service port;
    // programming then uses device type 5 (Channel(s)).
    bool waitingForChannels = false;
    // The uid of the device to program, handed to the firmware updater.
    QString selectedDeviceUid;
    // The file name of the download or of the chosen file (the progress
    // headline); while downloading, the name the download is reported under.
    QString downloadFileName;
    // From a press of either button until that flow ends (after its result
    // box, a cancel, a refusal, Force Exit): the window's close lock and the
    // update buttons follow this, and nothing else.
    bool running = false;
    // A firmware file of the flow is being downloaded.
    bool downloading = false;
    // An update handed over by the flow has not ended yet.
    bool updating = false;
    // The update handed over last has reported its end: a later end report
    // of it changes nothing.
    bool updateEnded = false;

    // No motherboard phase and no channel wait yet.
    void startAfresh()
    {
        motherboardPhase = false;
        waitingForChannels = false;
    }
};
