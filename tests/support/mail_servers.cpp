/*
 * Starts mail servers as child processes, or plays them on sockets of its own, so that tests can
 * talk to real protocols on loopback. The POP3 and SMTP classes write configuration or a script
 * into their folder, spawn the program, and wait until it answers or reports itself ready; their
 * destructors stop it. After that, tests and servers exchange data through files: a Maildir on one
 * side, numbered message and envelope files on the other. The proxy relays bytes on a thread of
 * its own and is stopped through a pipe. A last helper runs Python's mail parser and reads its
 * result back as length-prefixed records.
 */
#include "tests/support/mail_servers.h"
#include "tests/support/file_bytes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

// The account the tests run as, for a Dovecot that is not started as root.
std::string UserName()
{
    // An account without a passwd entry, as in some containers, falls back to its number.
    const passwd* user = getpwuid(getuid());
    return user ? user->pw_name : std::to_string(getuid());
}

std::string GroupName()
{
    const group* own = getgrgid(getgid());
    return own ? own->gr_name : std::to_string(getgid());
}

namespace fs = std::filesystem;

// Covers the whole start with all its retries.
constexpr auto START_LIMIT = std::chrono::seconds(20);
// Dovecot runs its mail processes as this user and group when started as root.
constexpr int NOBODY = 65534;

// A message is written as .eml.tmp, then its .env, and is renamed to .eml last, so whoever sees an
// .eml finds both files complete. The padded counter makes names sort by arrival: 000001, 000002.
// The refusals file is read again at every RCPT and, once it exists, replaces the --refuse list
// entirely. The factory runs once for each connection and appends one "x". The ready file is
// written after the controller has started, which is what the C++ side waits for.
const char* const SMTP_SCRIPT = R"PY(
import argparse, json, os, signal, ssl, sys, threading
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int)
parser.add_argument("--out")
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--implicit", action="store_true")
parser.add_argument("--user")
parser.add_argument("--password")
parser.add_argument("--refuse", action="append", default=[])
args = parser.parse_args()
refused = dict(item.split("=", 1) for item in args.refuse)
lock = threading.Lock()
counter = [0]

class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        current = refused
        changed = os.path.join(args.out, "refusals")
        if os.path.exists(changed):
            with open(changed) as f:
                current = dict(line.rstrip("\n").split("\t", 1) for line in f if "\t" in line)
        if address in current:
            return current[address]
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with lock:
            counter[0] += 1
            name = os.path.join(args.out, "%06d" % counter[0])
        with open(name + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        with open(name + ".env", "w") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos}, f)
        os.rename(name + ".eml.tmp", name + ".eml")
        return "250 Message accepted for delivery"

def authenticate(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user \
        and auth_data.password.decode() == args.password
    return AuthResult(success=ok, handled=False)

class CountingController(Controller):
    def factory(self):
        smtp = super().factory()
        with open(os.path.join(args.out, "connections"), "a") as f:
            f.write("x")
        return smtp

kwargs = {}
if args.cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    kwargs["ssl_context" if args.implicit else "tls_context"] = context
if args.user:
    kwargs["authenticator"] = authenticate
    kwargs["auth_required"] = True
    kwargs["auth_require_tls"] = bool(args.cert)
controller = CountingController(Handler(), hostname="127.0.0.1", port=args.port, decode_data=False,
                                data_size_limit=0, **kwargs)
controller.start()
signal.signal(signal.SIGTERM, lambda *a: (controller.stop(), os._exit(0)))
with open(os.path.join(args.out, "ready"), "w") as f:
    f.write("ready")
while True:
    signal.pause()
)PY";

// Dovecot is a system program: a user's search path often leaves out /usr/sbin.
std::string DovecotProgram()
{
    // The bare name works as a fallback because Spawn searches PATH.
    constexpr const char* INSTALLED = "/usr/sbin/dovecot";
    return ::access(INSTALLED, X_OK) == 0 ? INSTALLED : "dovecot";
}

// Starts arguments[0] with both output streams appended to logFile and returns its pid, which the
// caller must reap.
int Spawn(const std::vector<std::string>& arguments, const std::string& logFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in the order they were added, so standard output must already be the log
    // when it is duplicated to standard error.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    // The pointers lead into the caller's strings, which outlive the spawn call.
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    return pid;
}

void Stop(int pid)
{
    // A pid of -1 would make kill signal every process the user may reach, and 0 the test's own
    // process group.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Returns a connected socket that the caller must close, or -1 when the connection fails.
int ConnectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Waits until the port greets a client with the given start, or the server has died.
void WaitForGreeting(int port, const std::string& greeting, int pid, const std::string& log)
{
    const auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Checked in every round, so a server that gives up at once, say over its configuration,
        // fails the test with its log rather than after the full limit.
        if (waitpid(pid, &status, WNOHANG) == pid)
            throw std::runtime_error("server ended at start: " + FileText(log));
        const int fd = ConnectLoopback(port);
        if (fd >= 0) {
            pollfd entry{fd, POLLIN, 0};
            char buffer[256] = {};
            // A port that accepts but does not greet within two seconds counts as not yet started.
            // The last byte of the buffer stays zero, so it can be read as a C string, and rfind
            // at position 0 tests the prefix alone: "+OK Dovecot ready" matches "+OK".
            if (poll(&entry, 1, 2000) > 0 && recv(fd, buffer, sizeof buffer - 1, 0) > 0 &&
                std::string(buffer).rfind(greeting, 0) == 0) {
                close(fd);
                return;
            }
            close(fd);
        }
        // The server is still starting: ask again when it has had a moment.
        pollfd none{-1, 0, 0};
        // A poll on no descriptors is a plain sleep of 20 ms.
        poll(&none, 0, 20);
    }
    throw std::runtime_error("server did not start: " + FileText(log));
}

// Returns a listening socket that the caller owns, and its kernel-chosen port through the
// parameter. Clients can connect from here on, even before anyone accepts: the kernel queues them.
int ListenLoopback(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// For programs that do one job and end. Death by a signal counts as failure just as a nonzero exit
// code does, and the exception carries the log.
void Run(const std::vector<std::string>& arguments, const std::string& log)
{
    const int pid = Spawn(arguments, log);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " failed: " + FileText(log));
}

} // namespace

// The port is not reserved after the return; it is meant for a server that is started right away.
int FreeLoopbackPort()
{
    int port = 0;
    close(ListenLoopback(port));
    return port;
}

TestCertificate::TestCertificate(const std::string& folder) : certificate(folder + "/s.pem"), key(folder + "/s.key")
{
    // An existing certificate is kept, so a second call with the same folder returns the same pair
    // that a server may already be using.
    if (fs::exists(certificate))
        return;
    // Without -nodes openssl would ask for a passphrase, and the servers would need it to load the
    // key. The alternative names let clients check the host both as localhost and as 127.0.0.1.
    Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         key, "-out", certificate, "-days", "2", "-subj", "/CN=localhost", "-addext",
         "subjectAltName=DNS:localhost,IP:127.0.0.1"},
        folder + "/openssl.log");
}

// The mailbox and its ownership come first, then the ports, then the configuration that names
// them, and the process last.
CPopServer::CPopServer(const std::string& folder, const Options& options) : m_folder(folder + "/dovecot")
{
    const bool root = getuid() == 0;
    fs::create_directories(m_folder);
    for (const char* sub : {"run", "state", "mail"})
        fs::create_directories(m_folder + "/" + sub);
    // Dovecot's processes must reach the mailbox through every folder above it.
    for (fs::path path = m_folder; path.has_relative_path(); path = path.parent_path()) {
        struct stat info
        {
        };
        // Adds search permission for everyone and full access for the owner, on folders this user
        // owns: 0700 becomes 0711, while 0755 already has these bits and stays. The mask 07777
        // drops the file type from st_mode.
        if (stat(path.c_str(), &info) == 0 && info.st_uid == getuid() && (info.st_mode & 0711) != 0711)
            chmod(path.c_str(), (info.st_mode & 07777) | 0711);
    }
    // Must agree with mail_location below, where %u stands for the login name.
    m_maildir = m_folder + "/mail/" + options.user;
    for (const char* sub : {"cur", "new", "tmp"})
        fs::create_directories(m_maildir + "/" + sub);
    const int uid = root ? NOBODY : static_cast<int>(getuid());
    const int gid = root ? NOBODY : static_cast<int>(getgid());
    if (root) {
        // The iterator yields what is inside the folder but not the folder itself, which therefore
        // gets its own chown.
        for (const auto& entry : fs::recursive_directory_iterator(m_folder + "/mail"))
            chown(entry.path().c_str(), uid, gid);
        chown((m_folder + "/mail").c_str(), uid, gid);
    }
    // The ports are picked beforehand because the configuration has to name them. TlsPort() gives
    // a number without TLS too, but nothing is started on it then.
    m_port = FreeLoopbackPort();
    m_tlsPort = FreeLoopbackPort();

    std::ostringstream config;
    const std::string& d = m_folder;
    config << "base_dir = " << d << "/run\n"
           << "state_dir = " << d << "/state\n"
           << "log_path = " << d << "/log\n"
           << "protocols = pop3\n"
           << "listen = 127.0.0.1\n"
           << "mail_location = maildir:" << d << "/mail/%u\n";
    if (root)
        config << "default_login_user = dovenull\ndefault_internal_user = dovecot\n"
               << "default_internal_group = dovecot\n";
    else
        config << "default_login_user = " << UserName() << "\ndefault_internal_user = " << UserName() << "\n"
               << "default_internal_group = " << GroupName() << "\n";
    // Lets tests log in without TLS, and get the answer to a wrong password without a delay.
    config << "disable_plaintext_auth = no\nauth_failure_delay = 0\n";
    if (options.tls) {
        TestCertificate certificate(m_folder);
        m_certificate = certificate.certificate;
        // The "<" tells Dovecot to read the value from the named file.
        config << "ssl = yes\nssl_cert = <" << certificate.certificate << "\nssl_key = <" << certificate.key << "\n";
    } else {
        config << "ssl = no\n";
    }
    // The static driver accepts any user name with this one password. The empty chroot settings
    // matter when Dovecot is not root, since chroot needs privileges. Mode 0 turns off the penalty
    // socket, so failed logins do not slow down later ones, and port 0 turns off the pop3s
    // listener.
    config << "passdb {\n  driver = static\n  args = password=" << options.password << "\n}\n"
           << "userdb {\n  driver = static\n  args = uid=" << uid << " gid=" << gid << "\n}\n"
           << "service anvil {\n  chroot =\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n"
           << "service pop3-login {\n  chroot =\n  inet_listener pop3 {\n    port = " << m_port << "\n  }\n"
           << "  inet_listener pop3s {\n    port = " << (options.tls ? m_tlsPort : 0) << "\n  }\n}\n";
    const std::string file = m_folder + "/dovecot.conf";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Dovecot reads it.
    std::ofstream(file) << config.str();
    const std::string log = m_folder + "/start.log";
    // -F keeps Dovecot in the foreground; if it went into the background, m_pid would name a
    // process that has already ended.
    m_pid = Spawn({DovecotProgram(), "-F", "-c", file}, log);
    // The destructor does not run for a constructor that throws, so a server that is slow to greet
    // has to be stopped here.
    try {
        WaitForGreeting(m_port, "+OK", m_pid, log);
    } catch (...) {
        Stop(m_pid);
        throw;
    }
}

CPopServer::~CPopServer()
{
    Stop(m_pid);
}

void CPopServer::AddMessage(const std::string& bytes)
{
    // Names that sort in the order of adding, as Dovecot lists a new mailbox by name.
    char name[64];
    // The first message is 1700000000.M000000P1.test, the second 1700000001.M000001P1.test.
    std::snprintf(name, sizeof name, "%010d.M%06dP1.test", 1700000000 + m_added, m_added);
    // RemoveMessages does not reset this count, so a name is not used twice in the life of the
    // object.
    ++m_added;
    // Maildir delivery: the file is written in tmp/, given its owner, and then renamed into new/
    // in one step, so the server never lists half a message or one it may not read.
    const std::string tmp = m_maildir + "/tmp/" + name;
    std::ofstream(tmp, std::ios::binary) << bytes;
    if (getuid() == 0)
        chown(tmp.c_str(), NOBODY, NOBODY);
    fs::rename(tmp, m_maildir + "/new/" + name);
}

std::vector<std::string> CPopServer::Messages() const
{
    // By the name before the flags: the server may move a message from new/ to cur/ while it is listed, and
    // then both listings hold it.
    std::map<std::string, std::string> found;
    // new/ is listed before cur/ because messages move in that direction: one that moves between
    // the two listings is met in the second. The other way round it could be missed in both.
    for (const char* sub : {"new", "cur"})
        for (const auto& entry : fs::directory_iterator(m_maildir + "/" + sub)) {
            const std::string name = entry.path().filename().string();
            // In cur/ a name may end in flags, as in "1700000000.M000000P1.test:2,S". Cut at the
            // colon, it equals the name from new/, so both share one entry, and the map's order is
            // the order of adding.
            found[name.substr(0, name.find(':'))] = FileText(entry.path().string());
        }
    std::vector<std::string> messages;
    for (auto& [name, bytes] : found)
        messages.push_back(std::move(bytes));
    return messages;
}

void CPopServer::RemoveMessages()
{
    for (const char* sub : {"new", "cur"})
        for (const auto& entry : fs::directory_iterator(m_maildir + "/" + sub))
            fs::remove(entry.path());
}

// Each option becomes a command line argument of the script. Readiness is learnt from a file
// rather than from a greeting, so that waiting adds nothing to the count of connections.
CSmtpServer::CSmtpServer(const std::string& folder, const Options& options) : m_folder(folder + "/smtp")
{
    fs::create_directories(m_folder + "/out");
    const std::string script = m_folder + "/server.py";
    std::ofstream(script) << SMTP_SCRIPT;
    m_port = FreeLoopbackPort();
    std::vector<std::string> arguments = {"/usr/bin/python3",     script,  "--port",
                                          std::to_string(m_port), "--out", m_folder + "/out"};
    // implicitTls has no effect without tls, as the script needs a certificate for either kind.
    if (options.tls) {
        TestCertificate certificate(m_folder);
        m_certificate = certificate.certificate;
        arguments.insert(arguments.end(), {"--cert", certificate.certificate, "--key", certificate.key});
        if (options.implicitTls)
            arguments.push_back("--implicit");
    }
    if (!options.user.empty())
        arguments.insert(arguments.end(), {"--user", options.user, "--password", options.password});
    for (const auto& [address, reply] : options.refusedRecipients)
        arguments.insert(arguments.end(), {"--refuse", address + "=" + reply});
    const std::string log = m_folder + "/server.log";
    m_pid = Spawn(arguments, log);
    const auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
    while (!fs::exists(m_folder + "/out/ready")) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid || std::chrono::steady_clock::now() > deadline) {
            Stop(m_pid);
            throw std::runtime_error("SMTP server did not start: " + FileText(log));
        }
        pollfd none{-1, 0, 0};
        poll(&none, 0, 20);
    }
    // The readiness probe of the controller itself counts as a connection.
    fs::remove(m_folder + "/out/connections");
}

CSmtpServer::~CSmtpServer()
{
    Stop(m_pid);
}

// Takes effect at the next RCPT, also within an open session. An empty map leaves an empty file,
// which refuses nobody, not even the recipients named in the options.
void CSmtpServer::SetRefusals(const std::map<std::string, std::string>& refusedRecipients)
{
    const std::string path = m_folder + "/out/refusals";
    {
        // The inner block closes the stream before the rename, so the script reads either the old
        // list or the whole new one.
        std::ofstream file(path + ".new");
        for (const auto& [address, reply] : refusedRecipients)
            file << address << '\t' << reply << '\n';
    }
    fs::rename(path + ".new", path);
}

std::vector<SmtpReceived> CSmtpServer::Received() const
{
    std::vector<std::string> names;
    // A message still being written ends in .tmp and is passed over.
    for (const auto& entry : fs::directory_iterator(m_folder + "/out"))
        if (entry.path().extension() == ".eml")
            names.push_back(entry.path().stem().string());
    // A directory is listed in no particular order; the padded numbers restore the order of
    // arrival.
    std::sort(names.begin(), names.end());
    std::vector<SmtpReceived> received;
    for (const std::string& name : names) {
        SmtpReceived mail;
        mail.content = FileText(m_folder + "/out/" + name + ".eml");
        // The envelope is a line of JSON: {"from": "...", "to": ["...", ...]}.
        const std::string envelope = FileText(m_folder + "/out/" + name + ".env");
        std::vector<std::string> strings;
        // Collects the quoted strings in turn: {"from": "a@x", "to": ["b@y", "c@z"]} gives from,
        // a@x, to, b@y, c@z. The loop below takes the string after "from" as the sender and
        // everything after "to" as recipients.
        for (std::size_t pos = envelope.find('"'); pos != std::string::npos;) {
            const auto end = envelope.find('"', pos + 1);
            strings.push_back(envelope.substr(pos + 1, end - pos - 1));
            pos = envelope.find('"', end + 1);
        }
        for (std::size_t i = 0; i + 1 < strings.size(); ++i) {
            if (strings[i] == "from")
                mail.from = strings[i + 1];
            if (strings[i] == "to")
                for (std::size_t j = i + 1; j < strings.size(); ++j)
                    mail.recipients.push_back(strings[j]);
        }
        received.push_back(std::move(mail));
    }
    return received;
}

// The script's counter runs on: after three messages have been forgotten, the next is 000004. The
// ready, connections and refusals files stay.
void CSmtpServer::ForgetReceived()
{
    // Paths are gathered first so that the folder does not change while it is being listed.
    std::vector<fs::path> received;
    for (const auto& entry : fs::directory_iterator(m_folder + "/out"))
        if (entry.path().extension() == ".eml" || entry.path().extension() == ".env")
            received.push_back(entry.path());
    for (const auto& path : received)
        fs::remove(path);
}

int CSmtpServer::Connections() const
{
    // One byte stands for one connection, so "xxx" means three.
    return static_cast<int>(FileText(m_folder + "/out/connections").size());
}

CDroppingProxy::CDroppingProxy(int targetPort, std::string command, int occurrence, std::size_t bytesPassed,
                               std::string refusal)
    : m_targetPort(targetPort), m_command(std::move(command)), m_occurrence(occurrence), m_bytesPassed(bytesPassed),
      m_refusal(std::move(refusal))
{
    // The socket listens before the thread exists, so Port() is valid and clients can queue as
    // soon as the constructor returns. The thread starts last because it uses both the listener
    // and the pipe.
    m_listener = ListenLoopback(m_port);
    if (pipe2(m_stop, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    m_thread = std::thread([this] { Run(); });
}

CDroppingProxy::~CDroppingProxy()
{
    const char stop = 's';
    // Nobody reads this byte, so the pipe stays readable: it ends a running Serve and then also
    // the poll in Run. The descriptors are closed after the join because the thread polls them
    // until then.
    write(m_stop[1], &stop, 1);
    m_thread.join();
    close(m_listener);
    close(m_stop[0]);
    close(m_stop[1]);
}

// Serves one client at a time; another waits in the backlog until the current session ends.
void CDroppingProxy::Run()
{
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            Serve(client);
    }
}

// Takes ownership of client and closes it on every path.
void CDroppingProxy::Serve(int client)
{
    const int server = ConnectLoopback(m_targetPort);
    if (server < 0) {
        close(client);
        return;
    }
    // Uses are counted within one connection, so a client that reconnects starts again from zero.
    int seen = 0;
    bool cutting = false;
    std::size_t passed = 0;
    std::string commands;
    char buffer[16384];
    for (;;) {
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(fds, 3, -1) < 0 || (fds[2].revents & POLLIN))
            break;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            // A command may come in pieces, so the rest without a line end stays here until more
            // arrives.
            commands.append(buffer, static_cast<std::size_t>(n));
            if (!m_refusal.empty()) {
                // Line by line, so that the refused command alone stays back.
                for (std::size_t pos; (pos = commands.find("\r\n")) != std::string::npos; commands.erase(0, pos + 2)) {
                    // The match is a case-sensitive prefix: "RETR" covers "RETR 1". With
                    // occurrence 2 the first RETR reaches the server and the second gets the
                    // refusal. A refused line is not sent on, so the server stays in step with the
                    // session.
                    if (commands.rfind(m_command, 0) == 0 && (++seen == m_occurrence || m_occurrence == EVERY_USE))
                        send(client, (m_refusal + "\r\n").data(), m_refusal.size() + 2, MSG_NOSIGNAL);
                    else
                        send(server, commands.data(), pos + 2, MSG_NOSIGNAL);
                }
                // A server reply that came in the same round is not lost, since the next poll
                // reports it again.
                continue;
            }
            // Here the lines serve for counting alone; the bytes go on below as they came.
            // EVERY_USE never cuts without a refusal, because seen is at least 1 when compared.
            for (std::size_t pos; (pos = commands.find("\r\n")) != std::string::npos; commands.erase(0, pos + 2))
                if (commands.rfind(m_command, 0) == 0 && ++seen == m_occurrence)
                    cutting = true;
            // Leaving before the send is what keeps the command from the server.
            if (cutting && m_bytesPassed == 0)
                break;
            // MSG_NOSIGNAL turns a write to a closed connection into an error; the default SIGPIPE
            // would end the test program.
            send(server, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = recv(server, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            if (cutting) {
                // With 100 bytes to pass and chunks of 60 and 80, the first goes through whole,
                // the second is cut to 40, and the session ends.
                n = static_cast<ssize_t>(std::min<std::size_t>(static_cast<std::size_t>(n), m_bytesPassed - passed));
                passed += static_cast<std::size_t>(n);
            }
            send(client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
            if (cutting && passed >= m_bytesPassed)
                break;
        }
    }
    close(client);
    close(server);
}

// Nothing ever calls accept: the kernel completes the handshake by itself, so a client connects
// and then waits for a greeting that does not come.
CSilentServer::CSilentServer()
{
    m_listener = ListenLoopback(m_port);
}

CSilentServer::~CSilentServer()
{
    close(m_listener);
}

namespace {

// Each record is a line with the kind and two byte lengths, followed by key and value without
// separators, so a value may hold line breaks or binary data. Headers that the message lacks give
// no record. Text attachments come out as UTF-8, others as their decoded bytes. The defects record
// looks at every part, not just the top level.
const char* const PARSE_SCRIPT = R"PY(
import sys, email, email.policy
message = email.message_from_binary_file(open(sys.argv[1], "rb"), policy=email.policy.default)
out = sys.stdout.buffer
def put(kind, key, value):
    if isinstance(value, str):
        value = value.encode("utf-8")
    out.write(b"%s %d %d\n" % (kind, len(key.encode()), len(value)) + key.encode() + value)
for key in ("From", "To", "Subject", "Date", "Message-ID", "MIME-Version", "Auto-Submitted"):
    if message[key] is not None:
        put(b"H", key, str(message[key]))
body = message.get_body(preferencelist=("plain",))
if body is not None:
    put(b"B", "", body.get_content())
for part in message.iter_attachments():
    put(b"A", part.get_filename() or "", part.get_content() if part.get_content_maintype() == "text"
        else part.get_payload(decode=True))
defects = list(message.defects)
for part in message.walk():
    defects += part.defects
put(b"D", "", "1" if defects else "0")
)PY";

} // namespace

ParsedMail ParseMailWithPython(const std::string& bytes, const std::string& folder)
{
    const std::string script = folder + "/parse.py";
    const std::string input = folder + "/parse.eml";
    const std::string output = folder + "/parse.out";
    std::ofstream(script) << PARSE_SCRIPT;
    std::ofstream(input, std::ios::binary) << bytes;
    // An old result in the same folder must not pass for the new one.
    fs::remove(output);
    // sh hands the arguments after its command over as $0, $1 and $2, so the paths need no
    // escaping. Python's errors stay out of the redirected output and go to parse.log, which Run
    // quotes on failure.
    Run({"/bin/sh", "-c", "/usr/bin/python3 \"$0\" \"$1\" > \"$2\"", script, input, output}, folder + "/parse.log");
    const std::string text = FileText(output);
    ParsedMail parsed;
    std::size_t pos = 0;
    // For "H 7 2\nSubjectHi" the line ends at 5, the key is the 7 bytes from 6, the value the 2
    // bytes from 13, and the next record starts at 15.
    while (pos < text.size()) {
        const auto lineEnd = text.find('\n', pos);
        std::istringstream line(text.substr(pos, lineEnd - pos));
        char kind = 0;
        std::size_t keyLength = 0, valueLength = 0;
        line >> kind >> keyLength >> valueLength;
        pos = lineEnd + 1;
        const std::string key = text.substr(pos, keyLength);
        const std::string value = text.substr(pos + keyLength, valueLength);
        pos += keyLength + valueLength;
        if (kind == 'H')
            parsed.headers[key] = value;
        else if (kind == 'B')
            parsed.body = value;
        else if (kind == 'A')
            parsed.attachments.emplace_back(key, value);
        else if (kind == 'D')
            parsed.defects = value == "1";
    }
    return parsed;
}
