#pragma once

#include <QObject>

// The main window's close lock, held while the Devices tab's firmware update
// flow runs or a download of the Plugins or Softwares tab is under way. Each
// holder takes and gives back only its own part, so that no end of one can
// free the window while the other still needs it; the window hears only the
// changes of the whole.
class CloseLock : public QObject
{
    Q_OBJECT

public:
    enum Holder {
        FirmwareFlow = 0x1,
        TabDownloads = 0x2,
    };

    explicit CloseLock(QObject* parent = nullptr);

    void setHeld(Holder holder, bool held);
    bool isHeld() const { return m_holders != 0; }

signals:
    void sendDisableCloseBehavior(bool disable);

private:
    int m_holders = 0;
};
