/*
 * Remembers the two buttons' enabled states and keeps the buttons disabled while held; release
 * writes the remembered states back.
 */
#include "app/updater/UpdateButtonsHold.h"

#include <QAbstractButton>

UpdateButtonsHold::UpdateButtonsHold(QAbstractButton* server, QAbstractButton* manual)
    : m_buttons { server, manual }
{
}

void UpdateButtonsHold::hold()
{
    if (m_held)
        return;
    m_held = true;
    selectionApplied();
}

void UpdateButtonsHold::release()
{
    if (!m_held)
        return;
    m_held = false;
    restore();
}

void UpdateButtonsHold::selectionStarting()
{
    // Puts the remembered states back for the selection to work from. For example: the server
    // button is enabled before hold, a selection then disables it, and release leaves it disabled.
    if (m_held)
        restore();
}

void UpdateButtonsHold::selectionApplied()
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        m_enabled[i] = m_buttons[i]->isEnabled();
        if (m_held)
            m_buttons[i]->setEnabled(false);
    }
}

void UpdateButtonsHold::restore()
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setEnabled(m_enabled[i]);
}
