/*
 * Opens a pseudo-terminal pair in raw mode at 9600 baud and hands out both descriptors and the
 * slave's path. close releases both sides, hangUp the master only, and baudRate reads back the
 * speed last set on the slave.
 */
#include "tests/device/serial/sim/PseudoTerminal.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    termios raw {};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    char name[128] = {};
    int master = -1;
    int slave = -1;
    // On failure both descriptors stay -1, so isValid is false and close does nothing.
    if (openpty(&master, &slave, name, &raw, nullptr) != 0)
        return;
    // Non-blocking, so reads and writes on the master never stall the device thread.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    m_slave = slave;
    m_slavePath = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal()
{
    close();
}

void PseudoTerminal::close()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = -1;
    m_master = -1;
}

void PseudoTerminal::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

int PseudoTerminal::baudRate() const
{
    termios settings {};
    if (m_slave < 0 || tcgetattr(m_slave, &settings) != 0)
        return 0;
    // An unreadable slave or any other speed gives 0.
    switch (cfgetospeed(&settings)) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}
