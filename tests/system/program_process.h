#pragma once
// A program of the project started as a person starts it: in the test's home and on its display and bus, with its
// output kept in a log file. The object ends it: politely first, then for good.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class CProgramProcess
{
public:
    // Extra variables ("NAME=value") are set for the program only.
    CProgramProcess(const std::string& program, const std::vector<std::string>& arguments, std::string logPath,
                    const std::vector<std::string>& variables = {});
    ~CProgramProcess();
    CProgramProcess(const CProgramProcess&) = delete;
    CProgramProcess& operator=(const CProgramProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running();
    // SIGTERM, and SIGKILL when the program has not ended within the limit; true when it ended by itself with 0.
    bool Stop(std::chrono::milliseconds limit);
    // What the program wrote so far.
    std::string Log() const;

private:
    std::string m_logPath;
    pid_t m_pid = -1;
    int m_status = 0;
};
