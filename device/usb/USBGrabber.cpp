/*
 * Polls libusb for attached devices and keeps those whose vendor and product pair is in a fixed
 * accept table. Each kept device becomes a MovraDeviceInfo whose uid and serial number are a key
 * that toDashedHexString builds from vendor, product, bus, port and address.
 * refreshAvailableDevices compares these keys with the records it already announced. Records whose
 * key has gone are removed and signalled. New keys have their device opened to read its product
 * and serial strings, and are then signalled as inserted. The library context is set up in the
 * constructor and torn down in the destructor only if setup succeeded, and every refresh returns
 * early otherwise.
 */
#include "device/usb/USBGrabber.h"

#include "device/usb/UsbIds.h"

#include <QDebug>

#include <array>

namespace {

struct AcceptedVendor
{
    quint16 vendorId;
    QList<quint16> productIds;
};

// Built once, on the first call, as a function-local static. Under the second Cypress id the FX3
// boot programmer product is not accepted.
const QList<AcceptedVendor>& acceptedDevices()
{
    using namespace nsUsbIds;
    static const QList<AcceptedVendor> table = {
        { MicrochipVendorId,
          { KZR410ProductId, PIC32BootloaderProductId, SarvantiProductId, SarvantiGen2ProductId, YLQSAGen2ProductId,
            SarvantiSecondProductId, HLX58ProductId, RotaryJointBootloaderProductId,
            RotaryJointSecondBootloaderProductId, KOTWGen3ProductId, SarvantiGen2SecondProductId } },
        { CypressVendorId,
          { GQZ3ProductId, TV720ProductId, USB3DriverProductId, USB3SecondProductId, FX3BootProgrammerProductId } },
        { CypressSecondVendorId, { GQZ3ProductId, TV720ProductId, USB3DriverProductId, USB3SecondProductId } },
    };
    return table;
}

} // namespace

USBGrabber::USBGrabber(QObject* parent)
    : USBGrabber(LibUSBApi::system(), parent)
{
}

USBGrabber::USBGrabber(QSharedPointer<LibUSBApi> api, QObject* parent)
    : AbstractGrabber(parent)
    , m_api(api)
{
    // A null context selects libusb's default context; m_contextReady then guards both exit and
    // every refresh.
    const int result = m_api->init(nullptr);
    m_contextReady = result == 0;
    if (m_contextReady)
        m_api->setLogLevel(nullptr, LIBUSB_LOG_LEVEL_NONE);
    else
        qInfo() << "USB library could not be initialised, no USB device will be found:" << libusb_error_name(result);
}

USBGrabber::~USBGrabber()
{
    if (m_contextReady)
        m_api->exit(nullptr);
}

bool USBGrabber::isSupportedDevice(quint16 vendorId, quint16 productId)
{
    // The search stops at the first entry with a matching vendor, so each vendor id must appear
    // only once in the table; an unlisted vendor gives false.
    for (const AcceptedVendor& vendor : acceptedDevices()) {
        if (vendor.vendorId == vendorId)
            return vendor.productIds.contains(productId);
    }
    return false;
}

QByteArray USBGrabber::usbLocationBytes(LibUSBApi& api, libusb_device* device,
                                        const libusb_device_descriptor& descriptor)
{
    // Seven bytes: vendor high and low, product high and low, bus, port, address. Example: vendor
    // 0x1234, product 0x5678, bus 1, port 2, address 5 give 12 34 56 78 01 02 05. The address is
    // part of the key, so a device that enumerates again under a new address is seen as removed
    // and then inserted.
    QByteArray bytes;
    bytes.append(char(descriptor.idVendor >> 8));
    bytes.append(char(descriptor.idVendor & 0xFF));
    bytes.append(char(descriptor.idProduct >> 8));
    bytes.append(char(descriptor.idProduct & 0xFF));
    bytes.append(char(api.getBusNumber(device)));
    bytes.append(char(api.getPortNumber(device)));
    bytes.append(char(api.getDeviceAddress(device)));
    return bytes;
}

QByteArray USBGrabber::usbPortPath(LibUSBApi& api, libusb_device* device)
{
    std::array<uint8_t, MaxPortPathLength> ports {};
    const int count = api.getPortNumbers(device, ports.data(), int(ports.size()));
    // A failed or empty read gives no path, and qMin keeps a count larger than the seven slots
    // from reading past the array.
    if (count <= 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(ports.data()), qMin(count, int(ports.size())));
}

QSharedPointer<MovraDeviceInfo> USBGrabber::createDeviceInfo(libusb_device* device,
                                                             const libusb_device_descriptor& descriptor)
{
    auto info = QSharedPointer<MovraDeviceInfo>::create();
    const int speed = m_api->getDeviceSpeed(device);
    // Super and super-plus speeds map to USB3; every slower or unreported speed maps to USB.
    info->setCommType(speed == LIBUSB_SPEED_SUPER || speed == LIBUSB_SPEED_SUPER_PLUS ? CommType::USB3 : CommType::USB);
    info->setStatus(DeviceStatus::AvailableUSB);
    info->setPid(descriptor.idProduct);
    info->setVid(descriptor.idVendor);
    info->setReleaseNumber(descriptor.bcdDevice);
    // Uid and serial number get the same key, and refreshAvailableDevices matches records by
    // serial number alone.
    const QString key = toDashedHexString(usbLocationBytes(*m_api, device, descriptor));
    info->setUid(key);
    info->setSerialNumber(key);
    info->setPortPath(usbPortPath(*m_api, device));
    return info;
}

QString USBGrabber::readString(libusb_device_handle* handle, quint8 index)
{
    // No string, or a failed read, gives an empty text, never old buffer bytes.
    if (index == 0)
        return QString();
    std::array<unsigned char, StringBufferSize> buffer {};
    const int length = m_api->getStringDescriptorAscii(handle, index, buffer.data(), int(buffer.size()));
    if (length <= 0)
        return QString();
    // A length over 64 is clamped to the buffer, and qstrnlen then stops at the first zero byte;
    // Latin-1 turns each remaining byte into one character.
    const int size = qMin(length, int(buffer.size()));
    return QString::fromLatin1(reinterpret_cast<const char*>(buffer.data()),
                               qstrnlen(reinterpret_cast<const char*>(buffer.data()), size));
}

void USBGrabber::refreshAvailableDevices()
{
    if (!m_contextReady)
        return;

    // On success the list must be freed at the end of this pass, so every early return below would
    // leak it.
    libusb_device** list = nullptr;
    const ssize_t listed = m_api->getDeviceList(nullptr, &list);
    // A failed listing allocated nothing: the pass finds no device.
    const ssize_t count = listed < 0 ? 0 : listed;
    if (listed < 0)
        qDebug() << "USB device list unavailable:" << libusb_error_name(int(listed));

    // This first pass only reads descriptors and opens no device.
    QList<QSharedPointer<MovraDeviceInfo>> present;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor {};
        if (m_api->getDeviceDescriptor(list[i], &descriptor) != 0)
            continue;
        if (isSupportedDevice(descriptor.idVendor, descriptor.idProduct))
            present.append(createDeviceInfo(list[i], descriptor));
    }

    // A linear search by serial number, used against both the fresh list and the known records.
    const auto hasSerial = [](const QList<QSharedPointer<MovraDeviceInfo>>& records, const QString& serial) {
        for (const auto& record : records) {
            if (record->serialNumber() == serial)
                return true;
        }
        return false;
    };

    // The loop runs over a copy because removeOne changes m_knownDevices while it runs.
    const QList<QSharedPointer<MovraDeviceInfo>> known = m_knownDevices;
    for (const auto& record : known) {
        if (!hasSerial(present, record->serialNumber())) {
            m_knownDevices.removeOne(record);
            emit sendDeviceRemoved(record);
        }
    }

    // Only records whose key is new are handled here. Because present holds records and not
    // devices, the device list is scanned again to find the libusb_device whose rebuilt key
    // matches.
    for (const auto& record : qAsConst(present)) {
        if (hasSerial(m_knownDevices, record->serialNumber()))
            continue;
        const QByteArray key = record->serialNumber().toLatin1();
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor descriptor {};
            if (m_api->getDeviceDescriptor(list[i], &descriptor) != 0
                || !isSupportedDevice(descriptor.idVendor, descriptor.idProduct))
                continue;
            if (toDashedHexString(usbLocationBytes(*m_api, list[i], descriptor)).toLatin1() != key)
                continue;
            libusb_device_handle* handle = nullptr;
            // A device that cannot be opened still gets announced below, just without a name or
            // firmware text.
            if (m_api->open(list[i], &handle) != 0)
                continue;
            record->setName(readString(handle, descriptor.iProduct));
            // The serial-number string descriptor is stored both as channel firmware and as
            // motherboard firmware.
            const QByteArray firmware = readString(handle, descriptor.iSerialNumber).toLatin1();
            record->setChannelFirmware(firmware);
            record->setMotherboardFirmware(firmware);
            m_api->close(handle);
        }
        m_knownDevices.append(record);
        emit sendDeviceInserted(record);
    }

    // The list is freed only when the listing succeeded, and the 1 unreferences its devices, so no
    // libusb_device from it outlives this pass.
    if (listed >= 0)
        m_api->freeDeviceList(list, 1);
}
