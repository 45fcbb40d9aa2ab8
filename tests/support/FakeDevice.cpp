/*
 * Describes a fake device as plain data and answers commands from it. `of` and `onUsb` fill in the
 * identity fields. `answering` and `answeredBy` return the same device, so calls can be chained.
 * `record()` passes every field to `DeviceRecordBuilder`, so even a zero vid or an empty name is
 * set rather than left at the new-record value. `repliesTo` tries the answers first and the
 * responder last.
 */
#include "tests/support/FakeDevice.h"

#include "tests/support/DeviceRecordBuilder.h"

FakeDevice::Reply FakeDevice::Reply::fixed(const QByteArray& bytes, Channel channel)
{
    return { channel, bytes, false };
}

FakeDevice::Reply FakeDevice::Reply::echo(const QByteArray& prefix, Channel channel)
{
    return { channel, prefix, true };
}

QByteArray FakeDevice::Reply::to(const QByteArray& command) const
{
    // An echo with prefix "OK" answers the command "R1" with "OKR1". A fixed reply ignores the
    // command.
    return echoesCommand ? bytes + command : bytes;
}

FakeDevice FakeDevice::of(CommType commType, const QString& name)
{
    FakeDevice device;
    device.commType = commType;
    device.name = name;
    return device;
}

FakeDevice FakeDevice::onUsb(quint16 vid, quint16 pid, quint16 release, const QString& product,
                             const QString& serialDescriptor, quint8 address, CommType commType, quint8 bus,
                             quint8 port)
{
    FakeDevice device;
    device.commType = commType;
    device.status = DeviceStatus::AvailableUSB;
    device.vid = vid;
    device.pid = pid;
    device.release = release;
    device.name = product;
    // The serial number copies the location key, so the uid and the serial number are always
    // equal.
    device.uid = DeviceRecordBuilder::usbLocationKey(vid, pid, bus, port, address);
    device.serialNumber = device.uid;
    // Both firmware strings come from the one descriptor, converted to Latin-1.
    device.motherboardFirmware = serialDescriptor.toLatin1();
    device.channelFirmware = serialDescriptor.toLatin1();
    return device;
}

FakeDevice& FakeDevice::answering(const QByteArray& prefix, const QList<Reply>& replies)
{
    answers.append({ prefix, replies });
    return *this;
}

FakeDevice& FakeDevice::answeredBy(Responder r)
{
    responder = std::move(r);
    return *this;
}

QSharedPointer<MovraDeviceInfo> FakeDevice::record() const
{
    return DeviceRecordBuilder::on(commType)
        .status(status)
        .vid(vid)
        .pid(pid)
        .release(release)
        .name(name)
        .serialNumber(serialNumber)
        .uid(uid)
        .portPath(portPath)
        .motherboardFirmware(motherboardFirmware)
        .channelFirmware(channelFirmware)
        .build();
}

QList<FakeDevice::Reply> FakeDevice::repliesTo(const QByteArray& command) const
{
    // Answers are tried in the order they were added, and the first matching prefix wins. An empty
    // prefix added first takes every command, so later answers and the responder are never asked.
    // A match whose reply list is empty also sends nothing.
    for (const Answer& answer : answers) {
        if (command.startsWith(answer.prefix))
            return answer.replies;
    }
    QList<Reply> replies;
    // With no matching answer and no responder, the list is empty and the device stays silent.
    if (responder) {
        for (const QByteArray& bytes : responder(command))
            replies.append(Reply::fixed(bytes));
    }
    return replies;
}
