#include "device/serial/SerialGrabber.h"

#include "device/usb/UsbIds.h"

#include <QList>

#include <algorithm>

namespace {

struct AcceptedAdapter
{
    quint16 vendorId;
    quint16 productId;
    DriverType driverType;
};

// Undefined: the ids do not tell the kind; the communicator has the device
// identified by test commands.
constexpr AcceptedAdapter Adapters[] = {
    { nsUsbIds::PowerMeterVendorId, nsUsbIds::PowerMeterProductId, DriverType::PowerMeter },
    { nsUsbIds::NordicVendorId, nsUsbIds::IMUProductId, DriverType::IMUDriver },
    { nsUsbIds::NordicVendorId, nsUsbIds::IMUBootloaderProductId, DriverType::IMUDriver },
    { nsUsbIds::NordicVendorId, nsUsbIds::ZuvoBasestationProductId, DriverType::ZuvoBaseStation },
    { nsUsbIds::FtdiVendorId, nsUsbIds::FtdiProductId, DriverType::Undefined },
};

} // namespace

SerialGrabber::SerialGrabber(QObject* parent)
    : SerialGrabber(QSharedPointer<SerialPortLister>(), parent)
{
}

SerialGrabber::SerialGrabber(QSharedPointer<SerialPortLister> lister, QObject* parent)
    : AbstractGrabber(parent)
    , m_lister(lister ? lister : QSharedPointer<SerialPortLister>::create())
{
}

SerialGrabber::~SerialGrabber() = default;

bool SerialGrabber::acceptedAdapter(quint16 vendorId, quint16 productId, DriverType* driverType)
{
    for (const AcceptedAdapter& adapter : Adapters) {
        if (adapter.vendorId == vendorId && adapter.productId == productId) {
            if (driverType)
                *driverType = adapter.driverType;
            return true;
        }
    }
    return false;
}

QByteArray SerialGrabber::makeDeviceKey(quint16 vendorId, quint16 productId, const QString& serialNumber)
{
    QByteArray key;
    key.append(char(vendorId >> 8));
    key.append(char(vendorId & 0xFF));
    key.append(char(productId >> 8));
    key.append(char(productId & 0xFF));
    key.append(serialNumber.toLocal8Bit());
    return key;
}

QSharedPointer<MovraDeviceInfo> SerialGrabber::createDeviceInfo(const SerialPortDescription& port)
{
    DriverType driverType = DriverType::Undefined;
    acceptedAdapter(port.vendorId, port.productId, &driverType);
    auto record = QSharedPointer<MovraDeviceInfo>::create();
    record->setCommType(CommType::Serial);
    record->setDriverType(driverType);
    record->setStatus(DeviceStatus::Available);
    record->setCompatibility(DeviceCompatibility::Full);
    record->setName(port.portName);
    record->setSerialNumber(port.serialNumber);
    record->setPid(port.productId);
    record->setVid(port.vendorId);
    record->setUid(toDashedHexString(makeDeviceKey(port.vendorId, port.productId, port.serialNumber)));
    return record;
}

bool SerialGrabber::isKnown(const QString& uid) const
{
    return std::any_of(m_knownDevices.cbegin(), m_knownDevices.cend(),
                       [&uid](const KnownDevice& device) { return device.uid == uid; });
}

void SerialGrabber::refreshAvailableDevices()
{
    // Each accepted uid once, in the order listed, with the port that stands
    // for it. A second adapter with the same uid stands for the same device:
    // the first listed, unless the known device is still on the other one.
    struct Found
    {
        QString uid;
        SerialPortDescription port;
    };
    QList<Found> found;
    const QList<SerialPortDescription> ports = m_lister->availablePorts();
    for (const SerialPortDescription& port : ports) {
        if (!port.hasVendorId || !port.hasProductId || !acceptedAdapter(port.vendorId, port.productId, nullptr))
            continue;
        const QString uid = toDashedHexString(makeDeviceKey(port.vendorId, port.productId, port.serialNumber));
        const auto same =
            std::find_if(found.begin(), found.end(), [&uid](const Found& device) { return device.uid == uid; });
        if (same == found.end()) {
            found.append({ uid, port });
            continue;
        }
        const bool knownHere =
            std::any_of(m_knownDevices.cbegin(), m_knownDevices.cend(),
                        [&](const KnownDevice& known) { return known.uid == uid && known.portName == port.portName; });
        if (knownHere)
            same->port = port;
    }

    // Every removal before any arrival: a device that went, or that came back
    // on another terminal (it dropped out while its port was held open, and
    // the kernel gave it a new number), goes first. So no two live records
    // name one terminal, and a listener sees the old record of a device go
    // before its new one comes.
    const QList<QSharedPointer<MovraDeviceInfo>> known = m_knownDevices.keys();
    for (const QSharedPointer<MovraDeviceInfo>& record : known) {
        const KnownDevice device = m_knownDevices.value(record);
        const bool stays = std::any_of(found.cbegin(), found.cend(), [&device](const Found& listed) {
            return listed.uid == device.uid && listed.port.portName == device.portName;
        });
        if (stays)
            continue;
        m_knownDevices.remove(record);
        emit sendDeviceRemoved(record);
    }

    for (const Found& device : qAsConst(found)) {
        if (isKnown(device.uid))
            continue;
        const QSharedPointer<MovraDeviceInfo> record = createDeviceInfo(device.port);
        m_knownDevices.insert(record, { device.uid, device.port.portName });
        emit sendDeviceInserted(record);
    }
}
