#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// An interface of the test's network namespace whose far end is a descriptor
// of the test, so that what leaves by the interface is read there: a tun
// interface is a point-to-point link carrying IP packets (as a VPN's), a tap
// interface an Ethernet with a broadcast address carrying frames. The
// interface goes with the object.
class TunTapInterface
{
public:
    enum class Kind {
        PointToPoint,
        Ethernet
    };

    TunTapInterface() = default;
    ~TunTapInterface();

    TunTapInterface(const TunTapInterface&) = delete;
    TunTapInterface& operator=(const TunTapInterface&) = delete;

    // Makes the interface with its IPv4 address (and a point-to-point link's
    // peer) and brings it up. Gives the reason when it cannot be done, else
    // an empty text.
    QString make(Kind kind, const QByteArray& name, const QByteArray& address, const QByteArray& peer = {});

    // The source ports of the UDP datagrams to the port that left by the
    // interface, in order, up to a marker that the call sends out by it: so
    // every one sent before the call is among them. False when the marker
    // never came.
    bool datagramsSentTo(quint16 port, QList<quint16>* sourcePorts);
    // Waits for the next UDP datagram to the port to leave by the interface
    // and gives its source port. False when none came.
    bool waitForDatagramTo(quint16 port, quint16* sourcePort);

private:
    struct Datagram
    {
        quint16 source;
        quint16 destination;
    };

    // The next UDP datagram that left by the interface; none when nothing
    // came for a long while.
    std::optional<Datagram> nextDatagram();

    int m_descriptor = -1;
    Kind m_kind = Kind::Ethernet;
    QByteArray m_address;
};
