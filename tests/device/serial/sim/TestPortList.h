#pragma once

#include "device/serial/SerialPortLister.h"

#include <QList>
#include <QMutex>
#include <QString>

// The ports a test shows the serial grabber: pseudo-terminals under the
// adapter ids the test chooses. Read in the grabber thread.
class TestPortList : public SerialPortLister
{
public:
    QList<SerialPortDescription> availablePorts() const override;

    void plug(const SerialPortDescription& port);
    void unplug(const QString& portName);
    // The port on that terminal gone and port listed in its place, in one
    // step: no look sees the list between the two.
    void replace(const QString& portName, const SerialPortDescription& port);
    int listings() const;

private:
    mutable QMutex m_lock;
    QList<SerialPortDescription> m_ports;
    mutable int m_listings = 0;
};
