/*
 * Holds the lookup tables that turn the device enums into display names, a helper that prints
 * bytes as dashed hex, and the accessors of MovraDeviceInfo. Two macros generate every getter and
 * setter, and each one locks the record's mutex around a single field read or write. Each call is
 * therefore atomic on its own, but a run of calls is not. The comparison and debug-print operators
 * use those getters one field at a time, so neither ever holds a lock across two fields or two
 * records.
 */
#include "device/MovraDeviceInfo.h"

#include <QMutexLocker>

// QMap orders its keys by enum value, so iterating puts Undefined (255) last even though it is
// listed first. A value with no entry, such as a raw int cast to the enum, looks up as an empty
// QString through value().
const QMap<DriverType, QString> DriverTypeNames = {
    { DriverType::Undefined, QStringLiteral("Undefined") },
    { DriverType::LEDDriver, QStringLiteral("LED Driver") },
    { DriverType::LaserDriver, QStringLiteral("Laser Driver") },
    { DriverType::KAVORDriver, QStringLiteral("KAVOR Driver") },
    { DriverType::TRZDriver, QStringLiteral("TRZ Driver") },
    { DriverType::QWMDriver, QStringLiteral("QWM Driver") },
    { DriverType::HKTRDriver, QStringLiteral("HKTR Driver") },
    { DriverType::VJXDriver, QStringLiteral("VJX Driver") },
    { DriverType::KZR410, QStringLiteral("KZR410") },
    { DriverType::BehaviorCamera, QStringLiteral("Behavior Camera") },
    { DriverType::NXLTCamera, QStringLiteral("NXLT Camera") },
    { DriverType::MicroscopeDriver, QStringLiteral("Microscope Driver") },
    { DriverType::MicroscopeDualDriver, QStringLiteral("Microscope Dual Driver") },
    { DriverType::MicroscopeUSB3SingleGen3Driver, QStringLiteral("Microscope (USB3.0) Single Gen.3 Driver") },
    { DriverType::MicroscopeUSB3DualGen3Driver, QStringLiteral("Microscope (USB3.0) Dual Gen.3 Driver") },
    { DriverType::AndorCamera, QStringLiteral("Andor Camera") },
    { DriverType::HLX58Driver, QStringLiteral("HLX58 Driver") },
    { DriverType::TV720, QStringLiteral("TV720") },
    { DriverType::WebCam, QStringLiteral("Web Cam") },
    { DriverType::Sarvanti, QStringLiteral("Sarvanti") },
    { DriverType::SarvantiMotor, QStringLiteral("Sarvanti Motor") },
    { DriverType::PowerMeter, QStringLiteral("Power Meter") },
    { DriverType::IMUDriver, QStringLiteral("IMU Driver") },
    { DriverType::ZaberChain, QStringLiteral("Zaber Chain") },
    { DriverType::Quil, QStringLiteral("Quil") },
    { DriverType::ZuvoBaseStation, QStringLiteral("Zuvo Base Staition") },
    { DriverType::WPIPumpDriver, QStringLiteral("WPI Pump Driver") },
    { DriverType::SarvantiGen2Driver, QStringLiteral("Sarvanti Gen2 Driver") },
    { DriverType::SarvantiGen2DiskDriver, QStringLiteral("Sarvanti Gen2 Disk Driver") },
};

// ChannelType values 14 to 16 have no enumerator, and so they have no entry here.
const QMap<ChannelType, QString> ChannelTypeNames = {
    { ChannelType::Undefined, QStringLiteral("Undefined") },
    { ChannelType::Channel2A, QStringLiteral("Channel 2A") },
    { ChannelType::Channel1A, QStringLiteral("Channel 1A") },
    { ChannelType::Channel300mA, QStringLiteral("Channel 300mA") },
    { ChannelType::Channel400mA, QStringLiteral("Channel 400mA") },
    { ChannelType::Channel150mA, QStringLiteral("Channel 150mA") },
    { ChannelType::Channel110mA, QStringLiteral("Channel 110mA") },
    { ChannelType::Channel500mA, QStringLiteral("Channel 500mA") },
    { ChannelType::ChannelKAVOR, QStringLiteral("Channel KAVOR") },
    { ChannelType::Channel2ALP, QStringLiteral("Channel 2A (LP)") },
    { ChannelType::Channel1ALP, QStringLiteral("Channel 1A (LP)") },
    { ChannelType::ChannelAntenna, QStringLiteral("Channel Antenna") },
    { ChannelType::ChannelAnalogIn, QStringLiteral("Channel Analog In.") },
    { ChannelType::ChannelDigitalIO, QStringLiteral("Channel Digital I/O") },
    { ChannelType::ChannelAnalogOut, QStringLiteral("Channel Analog Out.") },
    { ChannelType::ChannelHDMIIntan, QStringLiteral("Channel HDMI/Intan") },
};

// Here Undefined is 0 and so is the first key, unlike DriverType and ChannelType, where it is 255.
const QMap<LedType, QString> LedTypeNames = {
    { LedType::Undefined, QStringLiteral("Undefined") },    { LedType::Laser, QStringLiteral("Laser") },
    { LedType::LEDOV, QStringLiteral("LED (OV)") },         { LedType::LED, QStringLiteral("LED") },
    { LedType::SplitCable, QStringLiteral("Split Cable") }, { LedType::LEDWhite, QStringLiteral("LED (White)") },
    { LedType::LEDGen2, QStringLiteral("LED (Gen2)") },
};

// Holds short unit symbols rather than full names.
const QMap<WavelengthUnit, QString> WavelengthUnitNames = {
    { WavelengthUnit::Nanometre, QStringLiteral("nm") },
    { WavelengthUnit::Kelvin, QStringLiteral("K") },
};

QString toDashedHexString(const QByteArray& bytes)
{
    QString text;
    // Three characters per byte covers the worst case: two digits per byte plus at most one dash
    // per two bytes comes to 2.5.
    text.reserve(bytes.size() * 3);
    for (int i = 0; i < bytes.size(); ++i) {
        // QByteArray::at returns char, which may be signed, and a negative value would print with
        // a minus sign, so the byte goes through quint8 first. Width 2 with '0' fill pads 0x0C to
        // "0c", and toUpper then gives "0C".
        text += QStringLiteral("%1").arg(quint8(bytes.at(i)), 2, 16, QLatin1Char('0')).toUpper();
        // A dash follows each odd index except the last byte: {0x12,0x34,0x56} builds "12", then
        // "1234-", then "1234-56". Four bytes give "1234-5678" with no trailing dash, and empty
        // input returns an empty string.
        if (i % 2 == 1 && i != bytes.size() - 1)
            text += QLatin1Char('-');
    }
    return text;
}

MovraDeviceInfo::MovraDeviceInfo(QObject* parent)
    : QObject(parent)
{
}

MovraDeviceInfo::~MovraDeviceInfo() = default;

// Expands to a const getter that holds m_lock while the member is copied into the return value.
// That copy is made before the locker's destructor runs, so the caller never gets a half-written
// field.
#define MOVRA_LOCKED_GET(Type, getter, member)                                                                         \
    Type MovraDeviceInfo::getter() const                                                                               \
    {                                                                                                                  \
        QMutexLocker locker(&m_lock);                                                                                  \
        return member;                                                                                                 \
    }

// Expands to a setter that assigns under the same lock; it does not compare with the old value and
// emits no signal.
#define MOVRA_LOCKED_SET(Type, setter, member)                                                                         \
    void MovraDeviceInfo::setter(Type value)                                                                           \
    {                                                                                                                  \
        QMutexLocker locker(&m_lock);                                                                                  \
        member = value;                                                                                                \
    }

// The list includes the private compatibility(), which only the friend operators can call.
MOVRA_LOCKED_GET(int, channelCount, m_channelCount)
MOVRA_LOCKED_GET(QByteArray, channelFirmware, m_channelFirmware)
MOVRA_LOCKED_GET(QByteArray, motherboardFirmware, m_motherboardFirmware)
MOVRA_LOCKED_GET(CommType, commType, m_commType)
MOVRA_LOCKED_GET(DriverType, driverType, m_driverType)
MOVRA_LOCKED_GET(DeviceStatus, status, m_status)
MOVRA_LOCKED_GET(QString, name, m_name)
MOVRA_LOCKED_GET(QString, serialNumber, m_serialNumber)
MOVRA_LOCKED_GET(QString, uid, m_uid)
MOVRA_LOCKED_GET(quint16, pid, m_pid)
MOVRA_LOCKED_GET(quint16, vid, m_vid)
MOVRA_LOCKED_GET(quint16, releaseNumber, m_releaseNumber)
MOVRA_LOCKED_GET(QByteArray, portPath, m_portPath)
MOVRA_LOCKED_GET(DeviceCompatibility, compatibility, m_compatibility)

MOVRA_LOCKED_SET(int, setChannelCount, m_channelCount)
MOVRA_LOCKED_SET(const QByteArray&, setChannelFirmware, m_channelFirmware)
MOVRA_LOCKED_SET(const QByteArray&, setMotherboardFirmware, m_motherboardFirmware)
MOVRA_LOCKED_SET(const CommType&, setCommType, m_commType)
MOVRA_LOCKED_SET(const DeviceCompatibility&, setCompatibility, m_compatibility)
MOVRA_LOCKED_SET(const DriverType&, setDriverType, m_driverType)
MOVRA_LOCKED_SET(const DeviceStatus&, setStatus, m_status)
MOVRA_LOCKED_SET(const QString&, setName, m_name)
MOVRA_LOCKED_SET(const QString&, setSerialNumber, m_serialNumber)
MOVRA_LOCKED_SET(const QString&, setUid, m_uid)
MOVRA_LOCKED_SET(const quint16&, setPid, m_pid)
MOVRA_LOCKED_SET(const quint16&, setVid, m_vid)
MOVRA_LOCKED_SET(const quint16&, setReleaseNumber, m_releaseNumber)
MOVRA_LOCKED_SET(const QByteArray&, setPortPath, m_portPath)

#undef MOVRA_LOCKED_GET
#undef MOVRA_LOCKED_SET

bool operator==(const MovraDeviceInfo& a, const MovraDeviceInfo& b)
{
    // Comparing a record with itself returns at once and skips eleven getter calls. Firmware bytes
    // and portPath are not compared. Each field is read separately, so a concurrent setter can
    // change a record partway through the comparison.
    if (&a == &b)
        return true;
    // Each getter locks its own record, so two records are never locked at once.
    return a.status() == b.status() && a.commType() == b.commType() && a.driverType() == b.driverType()
           && a.name() == b.name() && a.serialNumber() == b.serialNumber() && a.uid() == b.uid()
           && a.channelCount() == b.channelCount() && a.pid() == b.pid() && a.vid() == b.vid()
           && a.releaseNumber() == b.releaseNumber() && a.compatibility() == b.compatibility();
}

// Prints a multi-line summary in which enums appear as their integer values, to be read against
// the enum declarations; serialNumber and portPath are not printed.
QDebug operator<<(QDebug debug, const MovraDeviceInfo& info)
{
    debug << "------------- Device connected -------------"
          << "\nName = " << info.name() << "\nStatus = " << int(info.status())
          << "\nDriver type = " << int(info.driverType()) << "\nComm type = " << int(info.commType())
          << "\nCompatibility = " << int(info.compatibility()) << "\nPID = " << info.pid() << "\nVID = " << info.vid()
          << "\nUID = " << info.uid() << "\nRelease number = " << info.releaseNumber()
          << "\nChannel firmware = " << info.channelFirmware()
          << "\nMotherboard firmware = " << info.motherboardFirmware() << "\nChannel count = " << info.channelCount();
    // QDebug is returned by value so further output can be chained onto it.
    return debug;
}
