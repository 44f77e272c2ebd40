#pragma once
// A web server on loopback for one test: busybox httpd serving a folder, whose cgi-bin/ programs it runs as CGI.
// Its programs see only the variables given here, as on a server that keeps its own environment to itself.

#include <string>
#include <sys/types.h>
#include <vector>

class CWebServer
{
public:
    // Serves root; throws std::runtime_error when the server does not come up.
    CWebServer(std::string root, std::vector<std::string> variables, std::string logPath);
    ~CWebServer();
    CWebServer(const CWebServer&) = delete;
    CWebServer& operator=(const CWebServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(const std::string& path) const;

private:
    bool Start();
    void Stop();

    std::string m_root;
    std::vector<std::string> m_variables;
    std::string m_logPath;
    pid_t m_pid = -1;
    int m_port = 0;
};
