#pragma once
// A private session bus: a dbus-daemon started for the test program, whose address is put into
// DBUS_SESSION_BUS_ADDRESS while it lives (programs started meanwhile use it too).

#include <string>
#include <sys/types.h>

class CSessionBus
{
public:
    CSessionBus();
    ~CSessionBus();
    CSessionBus(const CSessionBus&) = delete;
    CSessionBus& operator=(const CSessionBus&) = delete;

    const std::string& Address() const { return m_address; }

private:
    std::string m_address;
    std::string m_previous;
    pid_t m_pid = -1;
};
