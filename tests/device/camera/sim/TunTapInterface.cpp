/*
 * Creates a tun or tap interface through /dev/net/tun, gives it an IPv4 address through ioctls on
 * a datagram socket, and brings it up; the object then reads what leaves by the interface from its
 * descriptor. nextDatagram polls that descriptor and reduces each IPv4 UDP packet to its two
 * ports. datagramsSentTo and waitForDatagramTo filter that stream. make must come first, since the
 * other calls read m_descriptor, m_kind and m_address.
 */
#include "tests/device/camera/sim/TunTapInterface.h"

#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int EthernetHeaderSize = 14;
constexpr quint16 Ipv4Type = 0x0800;
constexpr int Ipv4HeaderSize = 20;
constexpr int UdpHeaderSize = 8;
// The discard port: nothing in the namespace listens there.
constexpr quint16 MarkerPort = 9;
// Only catches a packet that never comes.
constexpr int PacketWaitMs = 20000;

QString failure(const char* step)
{
    // errno is read here, so this must be called right after the failing call, before anything
    // else sets it.
    return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}

bool setAddress(int socket, const QByteArray& name, unsigned long request, const QByteArray& address)
{
    ifreq interface {
    };
    // The value-initialised ifreq keeps its last name byte zero, so a name that is too long is cut
    // short but still terminated.
    std::strncpy(interface.ifr_name, name.constData(), IFNAMSIZ - 1);
    auto* ipv4 = reinterpret_cast<sockaddr_in*>(&interface.ifr_addr);
    ipv4->sin_family = AF_INET;
    // inet_pton gives 1 only for a valid dotted address; otherwise the ioctl is not made.
    return ::inet_pton(AF_INET, address.constData(), &ipv4->sin_addr) == 1 && ::ioctl(socket, request, &interface) == 0;
}

} // namespace

TunTapInterface::~TunTapInterface()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

QString TunTapInterface::make(Kind kind, const QByteArray& name, const QByteArray& address, const QByteArray& peer)
{
    m_kind = kind;
    m_address = address;
    // The descriptor stays open for the object's life; the interface is tied to it.
    m_descriptor = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (m_descriptor < 0)
        return failure("no tun device (/dev/net/tun)");
    ifreq interface {
    };
    std::strncpy(interface.ifr_name, name.constData(), IFNAMSIZ - 1);
    // IFF_NO_PI drops the packet-info prefix, so reads begin at the IP header (tun) or at the
    // Ethernet header (tap). That is why nextDatagram skips 0 or 14 bytes.
    interface.ifr_flags = short((kind == Kind::PointToPoint ? IFF_TUN : IFF_TAP) | IFF_NO_PI);
    if (::ioctl(m_descriptor, TUNSETIFF, &interface) != 0)
        return failure("no tun or tap interface can be made");

    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return failure("no socket");
    // The peer is set only on a point-to-point link. SIOCGIFFLAGS reads the current flags into
    // interface, so IFF_UP is added to them rather than replacing them.
    bool made = setAddress(socket, name, SIOCSIFADDR, address)
                && (kind != Kind::PointToPoint || setAddress(socket, name, SIOCSIFDSTADDR, peer))
                && ::ioctl(socket, SIOCGIFFLAGS, &interface) == 0;
    // This line runs even after a failure; made then stays false and no SIOCSIFFLAGS call is made.
    interface.ifr_flags = short(interface.ifr_flags | IFF_UP);
    made = made && ::ioctl(socket, SIOCSIFFLAGS, &interface) == 0;
    // The reason is built before close, which could change errno.
    const QString whyNot = made ? QString() : failure("the interface cannot be set up");
    ::close(socket);
    return whyNot;
}

bool TunTapInterface::datagramsSentTo(quint16 port, QList<quint16>* sourcePorts)
{
    // The marker leaves as the probe's requests do: a broadcast from a
    // socket bound to the interface's address.
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    // Port 0 lets the kernel choose. getsockname reads the chosen port back into local, and that
    // port tells the marker apart from other datagrams to the discard port.
    sockaddr_in local {};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, m_address.constData(), &local.sin_addr);
    sockaddr_in everyone {};
    everyone.sin_family = AF_INET;
    everyone.sin_port = htons(MarkerPort);
    everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    const int on = 1;
    socklen_t addressSize = sizeof(local);
    const bool markerSent =
        ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0
        && ::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0
        && ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &addressSize) == 0
        && ::sendto(socket, "marker", 6, 0, reinterpret_cast<const sockaddr*>(&everyone), sizeof(everyone)) == 6;
    ::close(socket);
    if (!markerSent)
        return false;

    // Datagrams are read in the order they left. Those to port are collected until the marker
    // shows. A 20-second silence ends the loop with false, keeping whatever was collected.
    while (const auto datagram = nextDatagram()) {
        if (datagram->destination == MarkerPort && datagram->source == ntohs(local.sin_port))
            return true;
        if (datagram->destination == port)
            sourcePorts->append(datagram->source);
    }
    return false;
}

bool TunTapInterface::waitForDatagramTo(quint16 port, quint16* sourcePort)
{
    // Datagrams to other ports are read and dropped.
    while (const auto datagram = nextDatagram()) {
        if (datagram->destination == port) {
            *sourcePort = datagram->source;
            return true;
        }
    }
    return false;
}

std::optional<TunTapInterface::Datagram> TunTapInterface::nextDatagram()
{
    const int headerSize = m_kind == Kind::Ethernet ? EthernetHeaderSize : 0;
    std::array<uchar, 2048> buffer {};
    pollfd readable { m_descriptor, POLLIN, 0 };
    // A time-out (0) or an error (-1) ends the wait with nullopt.
    while (::poll(&readable, 1, PacketWaitMs) == 1) {
        const ssize_t size = ::read(m_descriptor, buffer.data(), buffer.size());
        // A failed read (-1) is also smaller than this and is skipped.
        if (size < headerSize + Ipv4HeaderSize)
            continue;
        const uchar* ip = buffer.data() + headerSize;
        // Bytes 12 and 13 hold the EtherType; other frames, ARP for instance, are skipped.
        if (m_kind == Kind::Ethernet && qFromBigEndian<quint16>(buffer.data() + 12) != Ipv4Type)
            continue;
        // The low nibble counts 32-bit words: 0x45 gives 5 * 4 = 20 bytes. A header with options
        // is longer, so the UDP header is found after its real size.
        const int ipHeaderSize = (ip[0] & 0x0f) * 4;
        if ((ip[0] >> 4) != 4 || ip[9] != IPPROTO_UDP || size < headerSize + ipHeaderSize + UdpHeaderSize)
            continue;
        const uchar* udp = ip + ipHeaderSize;
        // The UDP source port is in bytes 0 and 1, the destination in bytes 2 and 3, both
        // big-endian.
        return Datagram { qFromBigEndian<quint16>(udp), qFromBigEndian<quint16>(udp + 2) };
    }
    return std::nullopt;
}
