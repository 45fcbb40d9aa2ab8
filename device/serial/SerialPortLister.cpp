#include "device/serial/SerialPortLister.h"

#include <QFile>
#include <QMutexLocker>
#include <QSerialPortInfo>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

// The names the kernel gives USB serial adapters: usb-serial drivers
// (ttyUSB) and the CDC modem class (ttyACM).
bool isUsbSerialName(const char* name)
{
    return std::strncmp(name, "ttyUSB", 6) == 0 || std::strncmp(name, "ttyACM", 6) == 0;
}

#ifdef Q_OS_LINUX
// Where the kernel shows terminals: every one in the class folder, the USB
// serial ones also under their driver.
const char TtyClassFolder[] = "/sys/class/tty";
const char UsbSerialPortFolder[] = "/sys/bus/usb-serial/devices";
const char AcmDriverFolder[] = "/sys/bus/usb/drivers/cdc_acm";
// Where udev keeps what it learnt of each device.
const char UdevRecordFolder[] = "/run/udev/data";

bool exists(const QByteArray& path)
{
    struct stat file
    { };
    return ::stat(path.constData(), &file) == 0;
}

// Calls visit with each entry name of the folder; false when it cannot be
// read.
template <typename Visit>
bool forEachEntry(const QByteArray& path, Visit visit)
{
    DIR* folder = ::opendir(path.constData());
    if (!folder)
        return false;
    while (const dirent* entry = ::readdir(folder))
        visit(entry->d_name);
    ::closedir(folder);
    return true;
}
#endif

} // namespace

#ifdef Q_OS_LINUX
namespace {

// udev's record of a terminal, named by the terminal's device number
// ("188:0"); empty when the terminal has none (it went meanwhile).
QByteArray udevRecordOf(const QByteArray& terminal)
{
    QFile number(QString::fromLatin1(QByteArray(TtyClassFolder) + '/' + terminal + "/dev"));
    if (!number.open(QIODevice::ReadOnly))
        return {};
    const QByteArray device = number.readAll().trimmed();
    return device.isEmpty() ? QByteArray() : QByteArray(UdevRecordFolder) + "/c" + device;
}

} // namespace

// QSerialPortInfo takes the ids from udev's record of the terminal, which
// udev writes a moment after the kernel made the terminal (a machine without
// udev, a container, never has one), and removes a moment after the terminal
// went, by then maybe made again for another adapter. A walk may thus read a
// record that is not there yet, or the one of the adapter that went.
QList<SerialPortLister::UdevRecord> SerialPortLister::udevRecordsOf(const QList<Terminal>& terminals)
{
    QList<UdevRecord> records;
    for (const Terminal& terminal : terminals) {
        UdevRecord record;
        record.path = udevRecordOf(terminal.name);
        record.inode = inodeOf(record.path);
        records.append(record);
    }
    return records;
}

quint64 SerialPortLister::inodeOf(const QByteArray& path)
{
    struct stat file
    { };
    if (path.isEmpty() || ::stat(path.constData(), &file) != 0)
        return 0;
    return quint64(file.st_ino);
}

bool SerialPortLister::anyUdevRecordChanged(const QList<UdevRecord>& records)
{
    return std::any_of(records.cbegin(), records.cend(), [](const UdevRecord& record) {
        return !record.path.isEmpty() && inodeOf(record.path) != record.inode;
    });
}
#endif

SerialPortLister::~SerialPortLister() = default;

QList<SerialPortDescription> SerialPortLister::availablePorts() const
{
#ifdef Q_OS_LINUX
    QMutexLocker locker(&m_lock);
    bool readable = false;
    const QList<Terminal> terminals = usbSerialTerminals(&readable);
    if (!readable)
        return walkUsbSerialPorts();
    // The full walk again only once the set of terminals changed or udev
    // wrote, removed or replaced a record since before the last walk, not
    // at every look: a port whose ids never come costs it once.
    if (m_hasLooked && terminals == m_terminals && !anyUdevRecordChanged(m_udevRecords))
        return m_ports;
    // The records are noted before the walk: one that udev changes while
    // QSerialPortInfo walks may have been read in either state, and so is
    // read again at the next look.
    const QList<UdevRecord> udevRecords = udevRecordsOf(terminals);
    m_ports = terminals.isEmpty() ? QList<SerialPortDescription>() : walkUsbSerialPorts();
    m_terminals = terminals;
    m_udevRecords = udevRecords;
    m_hasLooked = true;
    return m_ports;
#else
    return describedPorts(false);
#endif
}

QList<SerialPortDescription> SerialPortLister::walkUsbSerialPorts() const
{
    return describedPorts(true);
}

QList<SerialPortLister::Terminal> SerialPortLister::usbSerialTerminals(bool* readable)
{
    QList<Terminal> terminals;
    *readable = false;
#ifdef Q_OS_LINUX
    const auto addTerminal = [&terminals](const char* name) {
        // The class entry links to the terminal's own device folder; a port
        // whose terminal is not made yet is not there.
        struct stat device
        { };
        if (::stat((QByteArray(TtyClassFolder) + '/' + name).constData(), &device) == 0)
            terminals.append({ QByteArray(name), quint64(device.st_ino) });
    };
    // Each folder exists only while its driver is loaded.
    const bool usbSerialBus = forEachEntry(UsbSerialPortFolder, [&](const char* name) {
        if (std::strncmp(name, "ttyUSB", 6) == 0)
            addTerminal(name);
    });
    const bool acmDriver = forEachEntry(AcmDriverFolder, [&](const char* name) {
        // The interfaces it holds ("1-3:1.0"); the rest are the driver's files.
        if (!std::strchr(name, ':'))
            return;
        forEachEntry(QByteArray(AcmDriverFolder) + '/' + name + "/tty", [&](const char* terminal) {
            if (std::strncmp(terminal, "ttyACM", 6) == 0)
                addTerminal(terminal);
        });
    });
    std::sort(terminals.begin(), terminals.end(), [](const Terminal& a, const Terminal& b) { return a.name < b.name; });
    *readable = usbSerialBus || acmDriver || exists(TtyClassFolder);
#endif
    return terminals;
}

QList<SerialPortDescription> SerialPortLister::describedPorts(bool usbSerialOnly)
{
    QList<SerialPortDescription> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos) {
        if (usbSerialOnly && !isUsbSerialName(info.portName().toLocal8Bit().constData()))
            continue;
        SerialPortDescription port;
        port.portName = info.portName();
        port.hasVendorId = info.hasVendorIdentifier();
        port.vendorId = info.vendorIdentifier();
        port.hasProductId = info.hasProductIdentifier();
        port.productId = info.productIdentifier();
        port.serialNumber = info.serialNumber();
        ports.append(port);
    }
    return ports;
}
