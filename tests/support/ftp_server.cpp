/*
 * Runs a Python FTP server as a child process for the lifetime of one object. The constructor
 * hands the options to an embedded script as positional arguments, then reads the chosen port from
 * the child's standard output, so a finished constructor means a server that already listens. From
 * then on the two sides share just the command log file, which the script appends to and
 * Commands() reads. The destructor ends the child and reaps it.
 */
#include "tests/support/ftp_server.h"
#include "tests/support/file_bytes.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Bounds a single wait for output, not the whole start. With TLS the script also makes its RSA key
// within this time.
constexpr int START_TIMEOUT_MS = 20000;

// Handler.stores counts STORs begun, Handler.stored those completed. With cut_store 2, the second
// STOR sets stores to 2; its first bytes raise it to 3 and close the control channel, so the next
// STOR counts as 4 and passes. os._exit skips all cleanup, so clients get no farewell. The port is
// printed with a flush because Python buffers output to a pipe, and the parent would otherwise
// wait in vain.
constexpr const char* SERVER_SCRIPT = R"PY(
import logging, os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password, exit_after, log_path, certificate, silent_quit, cut_store, store_rate = sys.argv[1:10]
exit_after = int(exit_after)
cut_store = int(cut_store)
store_rate = int(store_rate)
silent_quit = silent_quit == '1'
logging.basicConfig(level=logging.CRITICAL)

base = FTPHandler
if certificate:
    import warnings
    warnings.simplefilter('ignore')
    from OpenSSL import crypto
    from pyftpdlib.handlers import TLS_FTPHandler
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = '127.0.0.1'
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(-3600)
    cert.gmtime_adj_notAfter(86400)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.add_extensions([crypto.X509Extension(b'subjectAltName', False, b'IP:127.0.0.1'),
                         crypto.X509Extension(b'basicConstraints', True, b'CA:TRUE')])
    cert.sign(key, 'sha256')
    with open(certificate, 'wb') as out:
        out.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    with open(certificate + '.key', 'wb') as out:
        out.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
    base = TLS_FTPHandler
    base.certfile = certificate
    base.keyfile = certificate + '.key'

from pyftpdlib.handlers import DTPHandler, ThrottledDTPHandler

class Dtp(ThrottledDTPHandler if store_rate else DTPHandler):
    read_limit = store_rate

    def handle_read(self):
        super().handle_read()
        # The chosen STOR loses both connections once its first bytes are in, as a server that goes away would.
        if cut_store and Handler.stores == cut_store and self.receive and self.tot_bytes_received > 0:
            Handler.stores += 1
            self.cmd_channel.close()

    handle_read_event = handle_read

class Handler(base):
    stored = 0
    stores = 0

    def pre_process_command(self, line, cmd, arg):
        with open(log_path, 'a', encoding='utf-8', errors='replace') as log:
            log.write(line + '\n')
        return super().pre_process_command(line, cmd, arg)

    def ftp_QUIT(self, line):
        if not silent_quit:
            super().ftp_QUIT(line)

    def ftp_STOR(self, file, mode='w'):
        Handler.stores += 1
        return super().ftp_STOR(file, mode)

    def on_file_received(self, file):
        Handler.stored += 1
        if exit_after and Handler.stored >= exit_after:
            os._exit(0)

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm='elradfmwMT')
Handler.authorizer = authorizer
if not certificate:
    Handler.dtp_handler = Dtp
Handler.auth_failed_timeout = 0
server = FTPServer(('127.0.0.1', 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)PY";

} // namespace

// The log and certificate paths are built from m_root, so it must stay declared before them.
// options.tls is read before options is moved from. Both files lie beside the served folder, not
// in it.
CFtpServer::CFtpServer(std::string root, Options options)
    : m_root(std::move(root)), m_commandLog(m_root + ".commands.log"),
      m_certificate(options.tls ? m_root + ".certificate.pem" : std::string()), m_options(std::move(options))
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("no pipe for the FTP server");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // These strings need names: argv keeps bare pointers into them until the spawn.
    const std::string exitAfter = std::to_string(m_options.exitAfterFiles);
    const char* silentQuit = m_options.silentQuit ? "1" : "0";
    const std::string cutStore = std::to_string(m_options.cutStore);
    const std::string storeRate = std::to_string(m_options.storeBytesPerSecond);
    // The order must match the unpacking of sys.argv[1:10] in the script: nine values after the
    // code.
    std::vector<const char*> argv = {"/usr/bin/python3",
                                     "-c",
                                     SERVER_SCRIPT,
                                     m_root.c_str(),
                                     m_options.user.c_str(),
                                     m_options.password.c_str(),
                                     exitAfter.c_str(),
                                     m_commandLog.c_str(),
                                     m_certificate.c_str(),
                                     silentQuit,
                                     cutStore.c_str(),
                                     storeRate.c_str(),
                                     nullptr};
    const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a server that dies early gives end of file below instead
    // of a full timeout.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start the FTP server");
    }
    std::string line;
    pollfd ready = {out[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on to the newline: "40" and then "123\n"
    // give port 40123.
    while (line.find('\n') == std::string::npos && poll(&ready, 1, START_TIMEOUT_MS) == 1) {
        char buffer[64];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    m_port = std::atoi(line.c_str());
    // No output gives 0 here. A constructor that throws gets no destructor call, so the child is
    // killed and reaped on the spot.
    if (m_port <= 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        throw std::runtime_error("the FTP server did not come up");
    }
}

// A server that has already left through exitAfterFiles remains a zombie until this waitpid, so
// its pid still belongs to it when the signal is sent.
CFtpServer::~CFtpServer()
{
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

std::string CFtpServer::Address() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

// The script logs a command before handling it, so a command whose reply the client has seen is
// already in the text.
std::string CFtpServer::Commands() const
{
    return FileText(m_commandLog);
}

// Binding to port 0 lets the kernel pick a free port, and getsockname reads it back. The probe
// never listens, so a connection to that port is refused.
int CFtpServer::UnusedPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}
