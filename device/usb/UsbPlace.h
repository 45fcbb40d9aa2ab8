#pragma once

#include <QByteArray>
#include <QString>

class MovraDeviceInfo;

// Where a USB device is plugged, as its record tells it: the bus and the
// nearest hub's port from its uid, and the whole port path where the
// grabber read one. A device that enumerates again (after a reset into its
// bootloader) keeps its place; only its address changes.
class UsbPlace
{
public:
    UsbPlace() = default;
    explicit UsbPlace(const MovraDeviceInfo& device);
    explicit UsbPlace(const QString& uid, const QByteArray& portPath = QByteArray());

    // The uid is long enough to hold a bus and a port.
    bool isKnown() const { return !m_busAndPort.isEmpty(); }
    // The same bus and, where both have a path, the same whole path; where
    // either has none, the same nearest port. Every hub has a port 2, so
    // only the path tells apart two devices behind two hubs.
    bool isSameAs(const UsbPlace& other) const;

private:
    QString m_busAndPort;
    QByteArray m_portPath;
};
