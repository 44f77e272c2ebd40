/*
 * Drives the FTP client against a local test server and compares the notices it sends with the
 * exact order expected. The client makes progress only when polled, so RunAction starts an action
 * and polls until the recorder counts another finished one. CRecorder keeps errors, connection
 * changes and finished actions in one list, which Describe turns into text for comparison. What
 * the server received, as commands and as files, is checked separately from what the client
 * reported.
 */
#include "platform/ftp/ftp_client.h"

#include "tests/support/file_bytes.h"
#include "tests/support/ftp_server.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The three notices are separate types so that one list can keep them in order of arrival and
// still tell an error code from an action number.
struct Error
{
    std::int32_t code;
};
struct Change
{
    bool connected;
};
struct Done
{
    FtpAction finished;
};

// Records the notices that matter for the order of a session; log lines and progress apart.
class CRecorder : public CFtpClient::Listener
{
public:
    void OnFtpError(std::int32_t code, const std::string&) override { events.push_back(Error{code}); }
    void OnFtpConnectChange(bool connected) override { events.push_back(Change{connected}); }
    void OnFtpLogLine(const std::string& text) override { log += text + "\n"; }
    void OnFtpDone(FtpAction finished) override
    {
        events.push_back(Done{finished});
        ++doneCount;
    }
    void OnFtpProgress(std::int64_t bytes) override { progress.push_back(bytes); }

    std::vector<std::variant<Error, Change, Done>> events;
    std::string log;
    std::vector<std::int64_t> progress;
    // Counts on through the whole test and is not reset when a test clears events, since RunAction
    // compares it with its value at the start.
    int doneCount = 0;
};

// Writes an action as its number: a connection change to true followed by finished action 5 gives
// "connected; done 5; ". Every entry ends with "; ", so expected texts end that way too.
std::string Describe(const std::vector<std::variant<Error, Change, Done>>& events)
{
    std::ostringstream text;
    for (const auto& event : events) {
        if (const auto* error = std::get_if<Error>(&event))
            text << "error " << error->code << "; ";
        else if (const auto* change = std::get_if<Change>(&event))
            text << (change->connected ? "connected; " : "disconnected; ");
        else
            text << "done " << std::get<Done>(event).finished << "; ";
    }
    return text.str();
}

class FtpClient : public ::testing::Test
{
protected:
    // Members are built in the order of their declaration, so the recorder exists before the
    // client that reports to it and outlives it on destruction. The served folder is made here,
    // before a test starts a server on it.
    FtpClient() : m_root(m_home / "served"), m_client(m_recorder) { fs::create_directories(m_root); }

    // Drives the client as an event loop would until the next action has finished.
    void RunAction(const std::function<void()>& start)
    {
        // Taken before start() so that an action which finishes inside that call is counted as
        // well.
        const int before = m_recorder.doneCount;
        start();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_recorder.doneCount == before && std::chrono::steady_clock::now() < limit) {
            const int wait = m_client.Poll();
            // Poll returns how many milliseconds to wait before the next call. A negative result
            // names no time, so the loop sleeps 1 ms instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(wait < 0 ? 1 : wait));
        }
        // A fatal assertion leaves only this helper. The test itself goes on, so its later checks
        // fail too and show how far the session got.
        ASSERT_GT(m_recorder.doneCount, before) << "the action never finished";
    }

    std::string MakeFile(const std::string& name, const std::string& content)
    {
        const std::string path = m_home / name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before an upload reads it. Binary mode keeps the bytes and the size as given.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string Served(const std::string& name) { return FileText(m_root + "/" + name); }

    CFtpLogin Login(const CFtpServer& server) const
    {
        return {server.Address(), server.GetOptions().user, server.GetOptions().password};
    }

    CTempHome m_home;
    std::string m_root;
    CRecorder m_recorder;
    CFtpClient m_client;
};

TEST_F(FtpClient, UploadsOverOneLoginAndReportsEachStep)
{
    CFtpServer server(m_root);
    fs::create_directories(m_root + "/web site");
    // The odd 17 bytes keep the size off any round block size, so a lost or repeated last block
    // would change the content.
    const std::string big(3 * 1024 * 1024 + 17, 'x');
    const std::string bigPath = MakeFile("big.htm", big);
    // Characters such as #, % and ; have a meaning in URLs. The name must reach the server
    // literally, not cut short or decoded.
    const std::string oddPath = MakeFile("odd name #1 (50%) & more;.htm", "<p>odd</p>");
    const std::string barePath = MakeFile("README", "no extension");

    RunAction([&] { m_client.Connect(Login(server)); });
    EXPECT_TRUE(m_client.IsConnected());
    // This target starts with a slash and the next one doesn't; both must end up in the same
    // folder under the server's root.
    RunAction([&] { m_client.Upload(bigPath, "/web site/big.htm"); });
    RunAction([&] { m_client.Upload(oddPath, "web site/odd name #1 (50%) & more;.htm"); });
    RunAction([&] { m_client.Upload(barePath, "README"); });
    RunAction([&] { m_client.Disconnect(); });

    EXPECT_EQ(Describe(m_recorder.events), "connected; done 5; done 15; done 15; done 15; disconnected; done 9; ");
    EXPECT_FALSE(m_client.IsConnected());
    EXPECT_EQ(Served("web site/big.htm"), big);
    EXPECT_EQ(Served("web site/odd name #1 (50%) & more;.htm"), "<p>odd</p>");
    EXPECT_EQ(Served("README"), "no extension");

    // Each file's bytes as they go; the big one's last count is its whole size, and the last file's too.
    const auto& progress = m_recorder.progress;
    EXPECT_NE(std::find(progress.begin(), progress.end(), static_cast<std::int64_t>(big.size())), progress.end());
    ASSERT_FALSE(progress.empty());
    // "no extension" is 12 bytes long, so the last count reported is the full size of the last
    // file.
    EXPECT_EQ(progress.back(), 12);

    const std::string commands = server.Commands();
    std::size_t logins = 0;
    // Three uploads must share one login, so USER may appear just once among the server's
    // commands.
    for (auto at = commands.find("USER "); at != std::string::npos; at = commands.find("USER ", at + 1))
        ++logins;
    EXPECT_EQ(logins, 1u) << commands;
    EXPECT_NE(commands.find("QUIT"), std::string::npos) << "the session says goodbye";

    // The log shows that a password was sent, but only as asterisks; the real one must not appear
    // anywhere in it.
    EXPECT_NE(m_recorder.log.find("PASS ********"), std::string::npos) << m_recorder.log;
    EXPECT_EQ(m_recorder.log.find(server.GetOptions().password), std::string::npos) << m_recorder.log;
}

TEST_F(FtpClient, FailedLoginsNeverConnect)
{
    CFtpServer server(m_root);
    // Covers logins that the server rejects, a port where nothing listens, and input that has to
    // be refused before use: a line break in the user name, a login inside the host, and a host
    // with another protocol.
    const struct
    {
        const char* why;
        CFtpLogin login;
        std::int32_t code;
    } cases[] = {
        {"wrong password", {server.Address(), "publisher", "wrong"}, FTPERROR_NOT_LOGGED_IN},
        {"unknown user", {server.Address(), "nobody", "Pa55-word!"}, FTPERROR_NOT_LOGGED_IN},
        {"refused", {"127.0.0.1:" + std::to_string(CFtpServer::UnusedPort()), "publisher", "x"}, FTPERROR_REFUSED},
        {"user smuggling a command", {server.Address(), "publisher\r\nDELE x", "x"}, FTPERROR_INVALID_USER},
        {"credentials in the host", {"user:pw@" + server.Address(), "publisher", "x"}, FTPERROR_HOST_NOT_FOUND},
        {"another protocol", {"http://" + server.Address(), "publisher", "x"}, FTPERROR_HOST_NOT_FOUND},
    };
    for (const auto& c : cases) {
        m_recorder.events.clear();
        RunAction([&] { m_client.Connect(c.login); });
        // A failed Connect ends with action 1 where a successful one ends with 5, and no
        // connection change is reported, not even a disconnect.
        EXPECT_EQ(Describe(m_recorder.events), "error " + std::to_string(c.code) + "; done 1; ") << c.why;
        EXPECT_EQ(m_client.GetError(), c.code) << c.why;
        EXPECT_FALSE(m_client.IsConnected()) << c.why;
    }
    // If the line break in the user name had been passed on, the rest would have arrived as a
    // command of its own.
    EXPECT_EQ(server.Commands().find("DELE"), std::string::npos);
}

TEST_F(FtpClient, RefusedFileLeavesTheSessionGoing)
{
    CFtpServer server(m_root);
    // A folder with the target's name makes the server refuse the upload.
    fs::create_directories(m_root + "/taken.htm");
    // The file that a DELE hidden in an upload name would remove; it must still be there at the
    // end.
    std::ofstream(m_root + "/keep.htm") << "kept";
    const std::string page = MakeFile("page.htm", "page");

    RunAction([&] { m_client.Connect(Login(server)); });
    RunAction([&] { m_client.Upload(page, "taken.htm"); });
    RunAction([&] { m_client.Upload(page, "x.htm\r\nDELE keep.htm"); });
    RunAction([&] { m_client.Upload(m_home / "missing.htm", "missing.htm"); });
    RunAction([&] { m_client.Upload(page, "/no such folder/page.htm"); });
    RunAction([&] { m_client.Upload(page, "page.htm"); });

    // The errors follow the order of the uploads: the folder in the way, the line break in the
    // name, the missing local file, the missing remote folder. Each is followed by done 15, the
    // same end as a successful upload, so only the error before it tells them apart.
    EXPECT_EQ(Describe(m_recorder.events), "connected; done 5; error 20550; done 15; error 20553; done 15; "
                                           "error 20608; done 15; error 20550; done 15; done 15; ");
    EXPECT_TRUE(m_client.IsConnected());
    EXPECT_EQ(Served("page.htm"), "page");
    EXPECT_EQ(Served("keep.htm"), "kept");
    EXPECT_EQ(server.Commands().find("DELE"), std::string::npos) << server.Commands();
}

TEST_F(FtpClient, ServerThatGoesAwayEndsTheSession)
{
    CFtpServer::Options options;
    // The server quits after one stored file, so the second upload meets a session that has died
    // without the client closing it.
    options.exitAfterFiles = 1;
    CFtpServer server(m_root, options);
    const std::string page = MakeFile("page.htm", "page");

    RunAction([&] { m_client.Connect(Login(server)); });
    RunAction([&] { m_client.Upload(page, "one.htm"); });
    m_recorder.events.clear();
    RunAction([&] { m_client.Upload(page, "two.htm"); });

    ASSERT_EQ(m_recorder.events.size(), 3u) << Describe(m_recorder.events);
    // Only the kind of notice is checked, not its code. The order is what counts: error, then
    // disconnected, then done 1 in place of the upload's own 15.
    EXPECT_TRUE(std::holds_alternative<Error>(m_recorder.events[0]));
    EXPECT_EQ(Describe({m_recorder.events[1], m_recorder.events[2]}), "disconnected; done 1; ");
    EXPECT_FALSE(m_client.IsConnected());

    m_recorder.events.clear();
    // Disconnecting without a session still finishes, so a caller waiting for the end isn't left
    // hanging, but no second disconnect is reported.
    RunAction([&] { m_client.Disconnect(); });
    EXPECT_EQ(Describe(m_recorder.events), "done 9; ");
}

TEST_F(FtpClient, DisconnectAbortsTheUploadUnderWay)
{
    CFtpServer server(m_root);
    const std::string big = MakeFile("big.htm", std::string(8 * 1024 * 1024, 'b'));

    RunAction([&] { m_client.Connect(Login(server)); });
    // Started without RunAction, because the upload must still be under way when Disconnect is
    // called. One Poll sets it going, and 8 MiB are meant to outlast that.
    m_client.Upload(big, "big.htm");
    m_client.Poll();
    RunAction([&] { m_client.Disconnect(); });

    // The abandoned upload gets no done 15 of its own. Only the disconnect reports an end, so
    // whoever waits for the upload has to take done 9 as its end too.
    EXPECT_EQ(Describe(m_recorder.events), "connected; done 5; disconnected; done 9; ");
    EXPECT_FALSE(m_client.IsConnected());
    // The next session starts afresh on a new connection.
    m_recorder.events.clear();
    RunAction([&] { m_client.Connect(Login(server)); });
    RunAction([&] { m_client.Upload(big, "big.htm"); });
    EXPECT_EQ(Describe(m_recorder.events), "connected; done 5; done 15; ");
    // The full size shows that nothing from the aborted transfer was left in the way of the new
    // one.
    EXPECT_EQ(fs::file_size(m_root + "/big.htm"), 8u * 1024 * 1024);
}

TEST_F(FtpClient, AServerThatNeverAnswersQuitHoldsNothingUp)
{
    CFtpServer::Options options;
    options.silentQuit = true;
    CFtpServer server(m_root, options);
    const std::string page = MakeFile("page.htm", "page");
    // Far below the server's 30 seconds of patience for any other answer.
    constexpr auto CALL_LIMIT = std::chrono::seconds(2);
    constexpr auto SESSION_END_LIMIT = std::chrono::seconds(15);

    RunAction([&] { m_client.Connect(Login(server)); });
    RunAction([&] { m_client.Upload(page, "page.htm"); });
    const auto start = std::chrono::steady_clock::now();
    auto longestCall = std::chrono::steady_clock::duration::zero();
    // Keeps the longest single call, not the sum, since the point is that no one call blocks; the
    // whole session end is measured apart, from start.
    const auto timed = [&](const std::function<void()>& call) {
        const auto before = std::chrono::steady_clock::now();
        call();
        longestCall = std::max(longestCall, std::chrono::steady_clock::now() - before);
    };
    timed([&] { m_client.Disconnect(); });
    // Three actions finish in all: the connect, the upload and the disconnect. The loop repeats
    // RunAction's polling because each Poll has to be timed.
    while (m_recorder.doneCount < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        int wait = 0;
        timed([&] { wait = m_client.Poll(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(wait < 0 ? 1 : wait));
    }
    EXPECT_LT(longestCall, CALL_LIMIT) << "no call waits for the answer";
    EXPECT_LT(std::chrono::steady_clock::now() - start, SESSION_END_LIMIT) << "the wait has its own bound";
    EXPECT_EQ(Describe(m_recorder.events), "connected; done 5; done 15; disconnected; done 9; ");
    EXPECT_FALSE(m_client.IsConnected());
    EXPECT_NE(server.Commands().find("QUIT"), std::string::npos) << server.Commands();
    EXPECT_EQ(Served("page.htm"), "page");

    // A second Disconnect while the goodbye is awaited closes at once, and so does a client that goes away
    // while connected.
    m_recorder.events.clear();
    RunAction([&] { m_client.Connect(Login(server)); });
    m_client.Disconnect();
    m_client.Poll();
    timed([&] { m_client.Disconnect(); });
    // Starts nothing and only polls for the end of the second Disconnect, which therefore has to
    // be reported from a later Poll: had it come inside the call, it would already be counted here
    // and the wait would run out.
    RunAction([] {});
    // Two calls to Disconnect still give one disconnected and one done 9.
    EXPECT_EQ(Describe(m_recorder.events), "connected; done 5; disconnected; done 9; ");
    {
        CRecorder recorder;
        // A client of its own, since the fixture's can't be destroyed in the middle of a test. Its
        // destructor is timed while connected and must not wait for the answer to QUIT either.
        auto client = std::make_unique<CFtpClient>(recorder);
        client->Connect(Login(server));
        while (!client->IsConnected() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(client->Poll(), 1)));
        ASSERT_TRUE(client->IsConnected());
        timed([&] { client.reset(); });
    }
    EXPECT_LT(longestCall, CALL_LIMIT);
}

TEST_F(FtpClient, UsesTlsWhenOfferedAndTrustsOnlyKnownCertificates)
{
    CFtpServer::Options options;
    options.tls = true;
    CFtpServer server(m_root, options);
    const char* saved = std::getenv("SSL_CERT_FILE");
    // Copied because changing the environment may invalidate the pointer from getenv. After this,
    // saved is only tested for null, to tell a variable that was unset from one that was set.
    const std::string previous = saved ? saved : "";

    unsetenv("SSL_CERT_FILE");
    RunAction([&] { m_client.Connect(Login(server)); });
    EXPECT_EQ(Describe(m_recorder.events), "error 20601; done 1; ");
    // The client asked for TLS and then stopped at the certificate, which nothing vouches for yet,
    // so the password was never sent.
    EXPECT_NE(server.Commands().find("AUTH "), std::string::npos) << server.Commands();
    EXPECT_EQ(server.Commands().find("PASS"), std::string::npos) << "no login over an untrusted line";

    // The test server cannot secure its data connections, so only the login is tried over TLS.
    setenv("SSL_CERT_FILE", server.CertificateFile().c_str(), 1);
    m_recorder.events.clear();
    RunAction([&] { m_client.Connect(Login(server)); });
    RunAction([&] { m_client.Disconnect(); });
    // Restored before the checks, as the environment is shared with the tests that follow.
    // RunAction's fatal assertion returns only from the helper, so this is reached even when an
    // action times out.
    if (saved)
        setenv("SSL_CERT_FILE", previous.c_str(), 1);
    else
        unsetenv("SSL_CERT_FILE");

    EXPECT_EQ(Describe(m_recorder.events), "connected; done 5; disconnected; done 9; ") << m_recorder.log;
    // PROT P asks for protected data connections as well, not just a protected login.
    EXPECT_NE(server.Commands().find("PROT P"), std::string::npos) << server.Commands();
    EXPECT_NE(server.Commands().find("PASS"), std::string::npos);
}

} // namespace
