#pragma once

#include <array>

class QAbstractButton;

// The Devices tab's two update buttons while an update flow runs: disabled,
// whatever a selection made of them meanwhile, and given back the state the
// last selection gave them once the flow has ended.
class UpdateButtonsHold
{
public:
    UpdateButtonsHold(QAbstractButton* server, QAbstractButton* manual);

    void hold();
    void release();
    // Around a selection, which sets the buttons or leaves them as the last
    // one did: what it leaves is the state they go back to, and while they
    // are held they stay disabled.
    void selectionStarting();
    void selectionApplied();

private:
    void restore();

    std::array<QAbstractButton*, 2> m_buttons;
    std::array<bool, 2> m_enabled {};
    bool m_held = false;
};
