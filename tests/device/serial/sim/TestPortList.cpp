/*
 * Guards the list with one mutex so the grabber thread's listings and the test's edits never
 * interleave, and counts every listing for listings() to return.
 */
#include "tests/device/serial/sim/TestPortList.h"

#include <QMutexLocker>

QList<SerialPortDescription> TestPortList::availablePorts() const
{
    QMutexLocker locker(&m_lock);
    ++m_listings;
    return m_ports;
}

void TestPortList::plug(const SerialPortDescription& port)
{
    QMutexLocker locker(&m_lock);
    m_ports.append(port);
}

void TestPortList::unplug(const QString& portName)
{
    QMutexLocker locker(&m_lock);
    // Walks back from the end so removeAt never skips the entry that slides down; every port with
    // that name goes.
    for (int i = m_ports.size() - 1; i >= 0; --i) {
        if (m_ports.at(i).portName == portName)
            m_ports.removeAt(i);
    }
}

void TestPortList::replace(const QString& portName, const SerialPortDescription& port)
{
    QMutexLocker locker(&m_lock);
    for (SerialPortDescription& listed : m_ports) {
        if (listed.portName == portName) {
            listed = port;
            return;
        }
    }
    m_ports.append(port);
}

int TestPortList::listings() const
{
    QMutexLocker locker(&m_lock);
    return m_listings;
}
