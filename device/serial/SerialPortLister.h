#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

// One serial port as the operating system lists it, with the USB ids of the
// adapter behind it when it has them.
struct SerialPortDescription
{
    QString portName;
    bool hasVendorId = false;
    quint16 vendorId = 0;
    bool hasProductId = false;
    quint16 productId = 0;
    QString serialNumber;
};

// The serial grabber's view of the port list: the USB serial adapters
// (ttyUSB, ttyACM) as QSerialPortInfo describes them. QSerialPortInfo walks
// every terminal the system has, so on Linux this base looks only where the
// kernel shows USB serial terminals and asks QSerialPortInfo again only
// when their set changed, or when udev's record of one of them changed since
// before the last walk (written late, removed late, or replaced by another
// adapter's). Tests list pseudo-terminals, which QSerialPortInfo never
// shows, under the adapter ids they choose. Called from the grabber thread.
class SerialPortLister
{
public:
    virtual ~SerialPortLister();

    virtual QList<SerialPortDescription> availablePorts() const;

protected:
    // The full walk: the USB serial ports as QSerialPortInfo describes them.
    // Tests reach into a look here (udev recording a terminal during it).
    virtual QList<SerialPortDescription> walkUsbSerialPorts() const;

private:
    // A USB serial terminal as the kernel shows it: its name and the inode
    // of its device folder, which is new whenever the device is.
    struct Terminal
    {
        QByteArray name;
        quint64 inode = 0;
        bool operator==(const Terminal& other) const { return name == other.name && inode == other.inode; }
    };

    // udev's record of a terminal: where it is, and its inode, 0 while
    // there is none. udev writes a record anew rather than in place, so a
    // new inode is a new record.
    struct UdevRecord
    {
        QByteArray path;
        quint64 inode = 0;
    };

    static QList<Terminal> usbSerialTerminals(bool* readable);
    static QList<SerialPortDescription> describedPorts(bool usbSerialOnly);
    static QList<UdevRecord> udevRecordsOf(const QList<Terminal>& terminals);
    static quint64 inodeOf(const QByteArray& path);
    static bool anyUdevRecordChanged(const QList<UdevRecord>& records);

    mutable QMutex m_lock;
    mutable bool m_hasLooked = false;
    mutable QList<Terminal> m_terminals;
    mutable QList<SerialPortDescription> m_ports;
    // The terminals' udev records as they were before the walk that listed
    // m_ports.
    mutable QList<UdevRecord> m_udevRecords;
};
