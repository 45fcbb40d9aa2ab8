/*
 * Builds a sysfs and udev data tree under a root folder, shaped as the kernel lays out USB serial
 * adapters. plug writes uevent and dev files and makes relative links for the USB device, its
 * first interface, a usb-serial port for ttyUSB names, and the terminal. unplug and replace take
 * those away again. Udev records, id files and driver folders can each be added or removed on
 * their own. Paths given to write are relative to the root; paths given to link are relative to
 * its sys folder.
 */
#include "tests/device/serial/sim/SysfsTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Every adapter hangs under this one controller, in a folder named by its usbPort.
const QString HostController = QStringLiteral("devices/pci0000:00/0000:00:14.0/usb1");
// The kernel's fixed majors of the two kinds of terminal.
constexpr int UsbSerialMajor = 188;
constexpr int AcmMajor = 166;

bool isUsbSerial(const QString& terminal)
{
    return terminal.startsWith(QLatin1String("ttyUSB"));
}

// Any name not starting with ttyUSB counts as ACM.
int majorOf(const QString& terminal)
{
    return isUsbSerial(terminal) ? UsbSerialMajor : AcmMajor;
}

QString driverOf(const QString& terminal)
{
    return isUsbSerial(terminal) ? QStringLiteral("ftdi_sio") : QStringLiteral("cdc_acm");
}

QString hex4(quint16 value)
{
    // Lower-case hex, zero-padded to four digits: 0x2a gives "002a".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

} // namespace

SysfsTree::SysfsTree(const QString& root)
    : m_root(root)
{
}

bool SysfsTree::write(const QString& path, const QByteArray& text) const
{
    const QString full = m_root + QLatin1Char('/') + path;
    // Parent folders are made first. The result is false when a folder cannot be made, the file
    // cannot be opened, or fewer bytes are written. Existing content is replaced.
    if (!QDir().mkpath(QFileInfo(full).path()))
        return false;
    QFile file(full);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A relative link, as sysfs makes them, from path to target (both under sys/).
bool SysfsTree::link(const QString& path, const QString& target) const
{
    const QString full = m_root + QStringLiteral("/sys/") + path;
    const QString folder = QFileInfo(full).path();
    if (!QDir().mkpath(folder))
        return false;
    // QFile::link will not overwrite an existing name, so a plug repeated over the same adapter
    // removes the old link first.
    QFile::remove(full);
    // For a usbPort of 1-2, the device's subsystem link sits five levels below sys and reads
    // ../../../../../bus/usb.
    return QFile::link(QDir(folder).relativeFilePath(m_root + QStringLiteral("/sys/") + target), full);
}

int SysfsTree::minorOf(const QString& terminal)
{
    // Drops six characters, the length of ttyUSB: ttyUSB3 gives 3, and a name with no digits there
    // gives 0.
    return terminal.mid(6).toInt();
}

QString SysfsTree::deviceFolder(const Adapter& adapter)
{
    return HostController + QLatin1Char('/') + adapter.usbPort;
}

QString SysfsTree::terminalFolder(const Adapter& adapter)
{
    // A usb-serial terminal sits under an extra port folder named after it; an ACM terminal sits
    // directly in the interface's tty folder.
    const QString interface = deviceFolder(adapter) + QLatin1Char('/') + adapter.usbPort + QStringLiteral(":1.0");
    if (isUsbSerial(adapter.terminal))
        return interface + QLatin1Char('/') + adapter.terminal + QStringLiteral("/tty/") + adapter.terminal;
    return interface + QStringLiteral("/tty/") + adapter.terminal;
}

bool SysfsTree::create()
{
    const QDir root(m_root);
    // The first folder that cannot be made ends create with false, leaving the earlier ones in
    // place.
    for (const char* folder :
         { "sys/class/tty", "sys/devices/virtual/tty", "sys/bus/usb/drivers/usb", "sys/bus/usb/drivers/ftdi_sio",
           "sys/bus/usb-serial/devices", "sys/bus/usb-serial/drivers/ftdi_sio", "run" }) {
        if (!root.mkpath(QString::fromLatin1(folder)))
            return false;
    }
    // A driver folder holds its control files besides the bound interfaces.
    for (const char* file : { "bind", "unbind", "new_id", "remove_id", "uevent" }) {
        // The cdc_acm driver folder comes into being through these writes' parent folders.
        if (!write(QStringLiteral("sys/bus/usb/drivers/cdc_acm/") + QLatin1String(file), QByteArray()))
            return false;
    }
    return true;
}

bool SysfsTree::plug(const Adapter& adapter, bool withIds)
{
    const QString device = deviceFolder(adapter);
    const QString interface = device + QLatin1Char('/') + adapter.usbPort + QStringLiteral(":1.0");
    const QString driver = driverOf(adapter.terminal);
    // Ids in unpadded hex: vendor 0x1a2b with product 0x3c gives "1a2b/3c/100".
    const QString ids = QStringLiteral("%1/%2/100").arg(adapter.vendorId, 0, 16).arg(adapter.productId, 0, 16);
    // The number after the usbPort's first two characters: 1-2 gives minor 2 and DEVNUM 003.
    const int usbMinor = adapter.usbPort.mid(2).toInt();
    bool ok = write(QStringLiteral("sys/") + device + QStringLiteral("/uevent"),
                    QStringLiteral("MAJOR=189\nMINOR=%1\nDEVNAME=bus/usb/001/%2\nDEVTYPE=usb_device\n"
                                   "DRIVER=usb\nPRODUCT=%3\nTYPE=0/0/0\nBUSNUM=001\nDEVNUM=%2\n")
                        .arg(usbMinor)
                        .arg(usbMinor + 1, 3, 10, QLatin1Char('0'))
                        .arg(ids)
                        .toLatin1());
    // Each step runs only while ok holds, so the first failure skips the rest and leaves the tree
    // partly built.
    ok = ok && link(device + QStringLiteral("/subsystem"), QStringLiteral("bus/usb"));
    ok = ok && link(device + QStringLiteral("/driver"), QStringLiteral("bus/usb/drivers/usb"));

    ok = ok
         && write(
             QStringLiteral("sys/") + interface + QStringLiteral("/uevent"),
             QStringLiteral("DEVTYPE=usb_interface\nDRIVER=%1\nPRODUCT=%2\nTYPE=0/0/0\n").arg(driver, ids).toLatin1());
    ok = ok && link(interface + QStringLiteral("/subsystem"), QStringLiteral("bus/usb"));
    ok = ok && link(interface + QStringLiteral("/driver"), QStringLiteral("bus/usb/drivers/") + driver);
    // The driver's folder links back to the interface it holds, named port plus ":1.0".
    ok = ok
         && link(QStringLiteral("bus/usb/drivers/") + driver + QLatin1Char('/') + adapter.usbPort
                     + QStringLiteral(":1.0"),
                 interface);

    const QString terminal = terminalFolder(adapter);
    const int major = majorOf(adapter.terminal);
    // Only ttyUSB terminals get the port layer, and their device link points at the port rather
    // than the interface.
    if (isUsbSerial(adapter.terminal)) {
        // The usb-serial port device between the interface and its terminal.
        const QString port = interface + QLatin1Char('/') + adapter.terminal;
        ok = ok && write(QStringLiteral("sys/") + port + QStringLiteral("/uevent"), "DRIVER=ftdi_sio\n");
        ok = ok && link(port + QStringLiteral("/subsystem"), QStringLiteral("bus/usb-serial"));
        ok = ok && link(port + QStringLiteral("/driver"), QStringLiteral("bus/usb-serial/drivers/ftdi_sio"));
        ok = ok && link(QStringLiteral("bus/usb-serial/devices/") + adapter.terminal, port);
        ok = ok && link(terminal + QStringLiteral("/device"), port);
    } else {
        ok = ok && link(terminal + QStringLiteral("/device"), interface);
    }
    ok = ok
         && write(QStringLiteral("sys/") + terminal + QStringLiteral("/uevent"),
                  QStringLiteral("MAJOR=%1\nMINOR=%2\nDEVNAME=%3\n")
                      .arg(major)
                      .arg(minorOf(adapter.terminal))
                      .arg(adapter.terminal)
                      .toLatin1());
    // The dev file reads major:minor, for example 188:3 for ttyUSB3.
    ok = ok
         && write(QStringLiteral("sys/") + terminal + QStringLiteral("/dev"),
                  QStringLiteral("%1:%2\n").arg(major).arg(minorOf(adapter.terminal)).toLatin1());
    ok = ok && link(terminal + QStringLiteral("/subsystem"), QStringLiteral("class/tty"));
    ok = ok && link(QStringLiteral("class/tty/") + adapter.terminal, terminal);
    // Id files are written only when asked for, and only if every earlier step succeeded.
    return ok && (!withIds || writeIds(adapter));
}

bool SysfsTree::writeIds(const Adapter& adapter)
{
    const QString device = QStringLiteral("sys/") + deviceFolder(adapter) + QLatin1Char('/');
    return write(device + QStringLiteral("idVendor"), hex4(adapter.vendorId).toLatin1() + '\n')
           && write(device + QStringLiteral("idProduct"), hex4(adapter.productId).toLatin1() + '\n')
           && write(device + QStringLiteral("serial"), adapter.serialNumber.toLatin1() + '\n');
}

QString SysfsTree::udevRecordPath(const Adapter& adapter) const
{
    // For ttyUSB3 this gives root/run/udev/data/c188:3.
    return m_root
           + QStringLiteral("/run/udev/data/c%1:%2").arg(majorOf(adapter.terminal)).arg(minorOf(adapter.terminal));
}

bool SysfsTree::removeUdevRecord(const Adapter& adapter)
{
    return QFile::remove(udevRecordPath(adapter));
}

bool SysfsTree::addUdevRecord(const Adapter& adapter)
{
    // write takes a root-relative path, so the root and its slash are cut off.
    return write(udevRecordPath(adapter).mid(m_root.size() + 1),
                 QStringLiteral("E:ID_VENDOR_ID=%1\nE:ID_MODEL_ID=%2\nE:ID_SERIAL_SHORT=%3\n")
                     .arg(hex4(adapter.vendorId), hex4(adapter.productId), adapter.serialNumber)
                     .toLatin1());
}

bool SysfsTree::unplug(const Adapter& adapter)
{
    const QString sys = m_root + QStringLiteral("/sys/");
    // These links are removed by name whether or not they exist; their results are ignored.
    QFile::remove(sys + QStringLiteral("class/tty/") + adapter.terminal);
    QFile::remove(sys + QStringLiteral("bus/usb-serial/devices/") + adapter.terminal);
    QFile::remove(sys + QStringLiteral("bus/usb/drivers/") + driverOf(adapter.terminal) + QLatin1Char('/')
                  + adapter.usbPort + QStringLiteral(":1.0"));
    // Removing the device folder takes the interface, port and terminal folders with it. The udev
    // record stays.
    return QDir(sys + deviceFolder(adapter)).removeRecursively();
}

bool SysfsTree::replace(const Adapter& gone, const Adapter& replacement, bool withIds)
{
    // The replacement's folders are made while the old ones still exist, as
    // the kernel never hands a new device the old one's inode at once.
    QFile::remove(m_root + QStringLiteral("/sys/bus/usb/drivers/") + driverOf(gone.terminal) + QLatin1Char('/')
                  + gone.usbPort + QStringLiteral(":1.0"));
    // The old device folder is removed only after the replacement is plugged, so a failed plug
    // leaves it in place.
    return plug(replacement, withIds)
           && QDir(m_root + QStringLiteral("/sys/") + deviceFolder(gone)).removeRecursively();
}

bool SysfsTree::addVirtualConsole(int number)
{
    // A terminal with no device link, as virtual consoles have, listed in class/tty beside the
    // adapters.
    const QString name = QStringLiteral("tty%1").arg(number);
    const QString folder = QStringLiteral("devices/virtual/tty/") + name;
    return write(QStringLiteral("sys/") + folder + QStringLiteral("/uevent"),
                 QStringLiteral("MAJOR=4\nMINOR=%1\nDEVNAME=%2\n").arg(number).arg(name).toLatin1())
           && write(QStringLiteral("sys/") + folder + QStringLiteral("/dev"),
                    QStringLiteral("4:%1\n").arg(number).toLatin1())
           && link(folder + QStringLiteral("/subsystem"), QStringLiteral("class/tty"))
           && link(QStringLiteral("class/tty/") + name, folder);
}

bool SysfsTree::removeDriverFolders()
{
    // The cdc_acm folder is removed only if removing the usb-serial folder succeeds.
    return QDir(m_root + QStringLiteral("/sys/bus/usb-serial")).removeRecursively()
           && QDir(m_root + QStringLiteral("/sys/bus/usb/drivers/cdc_acm")).removeRecursively();
}
