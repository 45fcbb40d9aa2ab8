/*
 * Runs a simulated serial device. start plugs a fresh pseudo-terminal into the test port list and
 * starts run. Each pass of run reads what the program wrote, hands it to onBytes, calls onTick,
 * then writes the pending replies that are due. moveToNewTerminal and reenumerate only set state
 * under m_lock, and run carries it out on its next pass. Replaced terminals are hung up and kept
 * in m_gone until the device goes, so their numbers stay taken.
 */
#include "tests/device/serial/sim/PtyDevice.h"

#include <QMutexLocker>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

PtyDevice::PtyDevice(QSharedPointer<TestPortList> ports, const SerialPortDescription& adapter)
    : m_ports(ports)
    , m_adapter(adapter)
{
}

PtyDevice::~PtyDevice()
{
    stop();
}

bool PtyDevice::start()
{
    {
        QMutexLocker locker(&m_lock);
        // Plugged under the lock, so run never sees a half-made terminal. On failure no thread is
        // started and m_running stays false.
        plugLocked();
        if (!m_pty)
            return false;
    }
    m_running = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

void PtyDevice::stop()
{
    // exchange makes a second stop, from a subclass destructor and then this one, skip the join.
    // Joining first means run no longer touches m_pty when it is unplugged below.
    if (m_running.exchange(false) && m_thread.joinable())
        m_thread.join();
    QMutexLocker locker(&m_lock);
    unplugLocked();
    // Cleared so that a later start does not plug the device in again by itself.
    m_comingBack = false;
}

void PtyDevice::plugLocked()
{
    auto pty = std::make_unique<PseudoTerminal>();
    if (!pty->isValid())
        return;
    m_pty = std::move(pty);
    SerialPortDescription port = m_adapter;
    port.portName = m_pty->slavePath();
    m_ports->plug(port);
}

QString PtyDevice::portName() const
{
    QMutexLocker locker(&m_lock);
    return m_pty ? m_pty->slavePath() : QString();
}

int PtyDevice::baudRate() const
{
    return lineSpeed();
}

int PtyDevice::lineSpeed() const
{
    QMutexLocker locker(&m_lock);
    return m_pty ? m_pty->baudRate() : 0;
}

QByteArray PtyDevice::received() const
{
    QMutexLocker locker(&m_lock);
    return m_received;
}

void PtyDevice::unplug()
{
    QMutexLocker locker(&m_lock);
    m_comingBack = false;
    // Replies not yet written are dropped, as on a pulled wire.
    m_pending.clear();
    unplugLocked();
}

void PtyDevice::unplugLocked()
{
    if (!m_pty)
        return;
    m_ports->unplug(m_pty->slavePath());
    // Its number stays taken while this device lives: the device comes back
    // on another port, and no other test's device gets this one.
    m_pty->hangUp();
    m_gone.push_back(std::move(m_pty));
}

void PtyDevice::moveToNewTerminal()
{
    QMutexLocker locker(&m_lock);
    m_moving = true;
}

void PtyDevice::moveLocked()
{
    auto pty = std::make_unique<PseudoTerminal>();
    // Without a new terminal, or while unplugged, nothing changes; m_moving is already cleared, so
    // the request is dropped.
    if (!pty->isValid() || !m_pty)
        return;
    SerialPortDescription port = m_adapter;
    port.portName = pty->slavePath();
    // One replace, so the program never sees a list without the device.
    m_ports->replace(m_pty->slavePath(), port);
    m_pending.clear();
    m_pty->hangUp();
    m_gone.push_back(std::move(m_pty));
    m_pty = std::move(pty);
}

void PtyDevice::send(const QByteArray& bytes, int delayMs)
{
    QMutexLocker locker(&m_lock);
    m_pending.append({ Clock::now() + std::chrono::milliseconds(delayMs), bytes });
}

void PtyDevice::reenumerate(quint16 productId, int delayMs)
{
    QMutexLocker locker(&m_lock);
    m_pending.clear();
    unplugLocked();
    m_adapter.productId = productId;
    // A negative delay leaves m_comingBack false, so the device stays unplugged until a new plug.
    m_comingBack = delayMs >= 0;
    m_backAt = Clock::now() + std::chrono::milliseconds(qMax(delayMs, 0));
}

void PtyDevice::run()
{
    while (m_running) {
        int fd = -1;
        {
            QMutexLocker locker(&m_lock);
            // Plugs back in only while unplugged and once m_backAt has passed, for example 200 ms
            // after reenumerate(id, 200).
            if (!m_pty && m_comingBack && Clock::now() >= m_backAt) {
                m_comingBack = false;
                plugLocked();
            }
            if (m_moving) {
                m_moving = false;
                moveLocked();
            }
            fd = m_pty ? m_pty->masterFd() : -1;
        }
        QByteArray chunk;
        if (fd >= 0) {
            pollfd p { fd, POLLIN, 0 };
            // The 10 ms poll, or the 10 ms sleep when there is no terminal, paces the loop, so
            // onTick runs about every 10 ms.
            if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
                char buffer[4096];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0)
                    chunk = QByteArray(buffer, int(n));
            }
        } else {
            usleep(10000);
        }
        if (!chunk.isEmpty()) {
            {
                QMutexLocker locker(&m_lock);
                // Recorded before onBytes, and stepped after it, so a waitUntil check sees both
                // the bytes and whatever the subclass did about them.
                m_received.append(chunk);
            }
            onBytes(chunk);
            m_reads.stepped();
        }
        onTick();

        QMutexLocker locker(&m_lock);
        const Clock::time_point now = Clock::now();
        // Due entries are written in list order, and i advances only past entries kept. While
        // unplugged, every entry waits. For example, send("OK", 50) is written on the first pass
        // at least 50 ms later.
        for (int i = 0; i < m_pending.size();) {
            if (m_pending.at(i).at > now || !m_pty) {
                ++i;
                continue;
            }
            const QByteArray bytes = m_pending.takeAt(i).bytes;
            qsizetype written = 0;
            while (written < bytes.size()) {
                const ssize_t n =
                    ::write(m_pty->masterFd(), bytes.constData() + written, size_t(bytes.size() - written));
                if (n > 0)
                    written += n;
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    break; // nobody reads: the rest is lost, as on a wire
            }
        }
    }
}
