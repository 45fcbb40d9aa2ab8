/*
 * Builds a device's place from characters 10 to 13 of its uid (bus, then port) and its port path,
 * and compares two places by these.
 */
#include "device/usb/UsbPlace.h"

#include "device/MovraDeviceInfo.h"

namespace {

// In a uid AABB-CCDD-EEFF-GG: EE the bus, FF the port.
constexpr int BusAt = 10;
constexpr int BusLength = 2;
constexpr int BusAndPortLength = 4;

} // namespace

UsbPlace::UsbPlace(const MovraDeviceInfo& device)
    : UsbPlace(device.uid(), device.portPath())
{
}

// A uid shorter than 14 characters leaves the bus and port empty, so isKnown is false and isSameAs
// matches nothing.
UsbPlace::UsbPlace(const QString& uid, const QByteArray& portPath)
    : m_busAndPort(uid.size() >= BusAt + BusAndPortLength ? uid.mid(BusAt, BusAndPortLength) : QString())
    , m_portPath(portPath)
{
}

bool UsbPlace::isSameAs(const UsbPlace& other) const
{
    if (!isKnown() || !other.isKnown())
        return false;
    if (m_portPath.isEmpty() || other.m_portPath.isEmpty())
        return m_busAndPort == other.m_busAndPort;
    // The first two characters are the bus.
    return m_busAndPort.left(BusLength) == other.m_busAndPort.left(BusLength) && m_portPath == other.m_portPath;
}
