/*
 * Keeps one bit per holder and signals only when the whole turns free or held; for example, taking
 * TabDownloads while FirmwareFlow holds emits nothing.
 */
#include "app/updater/CloseLock.h"

CloseLock::CloseLock(QObject* parent)
    : QObject(parent)
{
}

void CloseLock::setHeld(Holder holder, bool held)
{
    const bool wasHeld = isHeld();
    m_holders = held ? (m_holders | holder) : (m_holders & ~holder);
    if (isHeld() != wasHeld)
        emit sendDisableCloseBehavior(isHeld());
}
