/*
 * Runs FTP sessions over libcurl's multi interface without blocking on transfers. One easy handle
 * serves login, uploads and the closing QUIT; Connect, Upload and Disconnect set it up and hand it
 * to the multi handle, and Poll drives it until FinishTransfer sorts out the result. Outcomes go
 * into one queue of notices, which Deliver empties from Poll, so the listener hears nothing during
 * an action call. m_transferring says whether the easy handle is inside the multi handle, and
 * m_action says what for. The socket callbacks keep m_sockets in step with libcurl, so that a
 * connection can be shut before libcurl closes it.
 */
#include "platform/ftp/ftp_client.h"

#include "platform/core/ascii_case.h"
#include "platform/core/exceptions.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long CONNECT_TIMEOUT_SECONDS = 20;
constexpr long RESPONSE_TIMEOUT_SECONDS = 30;
// The longest that ending a session waits for the server's answer to QUIT; the files are stored by then.
constexpr long QUIT_WAIT_SECONDS = 5;
// A transfer that moves no byte for this long has stalled.
constexpr long STALL_SECONDS = 60;
// A large upload buffer makes big files go many times faster.
constexpr long UPLOAD_BUFFER_BYTES = 2 * 1024 * 1024;
// How often the event loop looks at the sockets while a transfer runs.
constexpr int POLL_INTERVAL_MS = 10;
// Of fixed length, so the log doesn't show how long the password is.
constexpr const char* PASSWORD_MASK = "********";

void EnsureCurlStarted()
{
    // Runs once per process, however many clients are made. The result is kept, so after a failed
    // start each later client throws too.
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!started)
        throw CMemoryException();
}

// Strips blanks, tabs and line ends from both ends; text made only of these gives an empty string.
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Without this return, substr would get npos as its start and throw.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool HasLineBreakOrControl(const std::string& text)
{
    // Taking each byte as unsigned matters: as signed char, accented letters above 0x7F would be
    // negative and count as control characters.
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

struct ServerAddress
{
    std::string baseUrl; // scheme://host[:port]/
    bool implicitTls = false;
};

// host, host:port, [v6]:port, or an ftp:// or ftps:// URL whose path is ignored. Anything that could smuggle
// credentials or a path into the URL is refused.
bool ParseServer(const std::string& field, ServerAddress& address)
{
    std::string rest = Trim(field);
    std::string scheme = "ftp";
    if (const auto mark = rest.find("://"); mark != std::string::npos) {
        scheme = LowerAscii(rest.substr(0, mark));
        rest = rest.substr(mark + 3);
    }
    if (scheme != "ftp" && scheme != "ftps")
        return false;
    // With no slash, find gives npos and substr keeps the whole text.
    rest = rest.substr(0, rest.find('/'));
    if (rest.empty())
        return false;
    // The list leaves out '@', '%', '?' and '#', so "user:pw@host" is refused rather than read as
    // a login. Whether the brackets and the port make sense is left to libcurl.
    const bool plain = std::all_of(rest.begin(), rest.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
    });
    if (!plain)
        return false;
    address.baseUrl = scheme + "://" + rest + "/";
    address.implicitTls = scheme == "ftps";
    return true;
}

// Failures after which the control connection is still good: the next file can be tried.
bool LeavesConnection(CURLcode result)
{
    // Asked only about uploads. Results not listed, such as a timeout or a reset, take the default
    // and end the session through LoseConnection.
    switch (result) {
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_URL_MALFORMAT:
        return true;
    default:
        return false;
    }
}

// Turns libcurl's result and the last reply code into an FtpError. A refused upload with reply 553
// gives 20000 + 553 = 20553; the same result without a failing reply gives 20550.
std::int32_t ErrorCodeOf(CURLcode result, long reply)
{
    // The last reply may be 0 when none came, or a positive one from an earlier command; only 4xx
    // and 5xx tell why something failed.
    const bool failingReply = reply >= 400 && reply < 600;
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return FTPERROR_HOST_NOT_FOUND;
    case CURLE_COULDNT_CONNECT:
        return FTPERROR_REFUSED;
    case CURLE_OPERATION_TIMEDOUT:
        return FTPERROR_TIMED_OUT;
    case CURLE_LOGIN_DENIED:
        return FTPERROR_NOT_LOGGED_IN;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return failingReply ? FTPERROR_REPLY_BASE + static_cast<std::int32_t>(reply) : FTPERROR_FILE_UNAVAILABLE;
    case CURLE_REMOTE_DISK_FULL:
        return FTPERROR_NO_STORAGE;
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
        return FTPERROR_CANT_OPEN_FILE;
    case CURLE_URL_MALFORMAT:
        return FTPERROR_NAME_NOT_ALLOWED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return FTPERROR_CONNECTION_RESET;
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return FTPERROR_CANT_OPEN_DATA;
    default:
        return failingReply ? FTPERROR_REPLY_BASE + static_cast<std::int32_t>(reply) : FTPERROR_UNEXPECTED_REPLY;
    }
}

// The text to replace must not be empty, since an empty string is found at each position and the
// loop would not end. Log passes at least four characters.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    // The search goes on behind the inserted text. Otherwise a password of "****" would be found
    // again inside its own mask, forever.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

// Holds the libcurl objects, so that the header needs no curl types.
struct CFtpClient::Handles
{
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    // libcurl keeps only a pointer to this list, so it has to outlive the easy handle's use of it
    // and is freed last.
    curl_slist* quit = nullptr;
    // The easy handle writes here during transfers, so the buffer lives as long as the handle
    // does.
    char errorText[CURL_ERROR_SIZE] = {};

    ~Handles()
    {
        // The checks matter when the constructor throws with only some of the handles made.
        if (multi)
            curl_multi_cleanup(multi);
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(quit);
    }
};

// Bridges from libcurl's C callbacks to the client: each gets the client back from the user
// pointer that Connect registered.
struct CFtpCurlCallbacks
{
    static int Debug(CURL*, curl_infotype kind, char* data, std::size_t size, void* self)
    {
        static_cast<CFtpClient*>(self)->LogCurlText(kind, data, size);
        return 0;
    }
    static std::size_t Read(char* buffer, std::size_t size, std::size_t count, void* self)
    {
        return static_cast<CFtpClient*>(self)->ReadUpload(buffer, size * count);
    }
    static int TransferInfo(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t upNow)
    {
        // Only noted here; Poll compares it with the last reported value and queues the notice. A
        // return value other than 0 would abort the transfer.
        static_cast<CFtpClient*>(self)->m_sent = upNow;
        return 0;
    }
    static curl_socket_t OpenSocket(void* self, curlsocktype, curl_sockaddr* address)
    {
        return static_cast<CFtpClient*>(self)->OpenSocket(address->family, address->socktype, address->protocol);
    }
    static int CloseSocket(void* self, curl_socket_t socket)
    {
        return static_cast<CFtpClient*>(self)->CloseSocket(socket);
    }
};

// The handles start out null, so the Handles object can exist before libcurl is started; the init
// calls below cannot come before EnsureCurlStarted.
CFtpClient::CFtpClient(Listener& listener) : m_listener(listener), m_handles(std::make_unique<Handles>())
{
    EnsureCurlStarted();
    m_handles->multi = curl_multi_init();
    m_handles->easy = curl_easy_init();
    m_handles->quit = curl_slist_append(nullptr, "QUIT");
    if (!m_handles->multi || !m_handles->easy || !m_handles->quit)
        throw CMemoryException();
}

CFtpClient::~CFtpClient()
{
    // The easy handle has to leave the multi handle before either is cleaned up. Notices still
    // queued are dropped, not delivered.
    if (m_transferring)
        curl_multi_remove_handle(m_handles->multi, m_handles->easy);
    if (m_file)
        std::fclose(m_file);
    // libcurl says QUIT on a connection it closes and waits for the answer; on a shut socket that fails at once.
    ShutSockets();
    // The handles go while the socket list that their closing reaches is still here.
    m_handles.reset();
}

// Checks the login, sets up the handle from scratch and starts the login transfer. Success or
// failure is settled later in FinishTransfer; a failed check only queues its notices for the next
// Poll.
void CFtpClient::Connect(const CFtpLogin& login)
{
    // Tested before m_action is touched, so that the running action still finishes under its own
    // name.
    if (m_transferring) {
        Refuse(FTPERROR_BUSY, "An action is already under way.");
        return;
    }
    if (m_connected) {
        Refuse(FTPERROR_ALREADY_CONNECTED, "Already connected.");
        return;
    }
    m_action = FTPACTION_CONNECT;
    m_error = FTPERROR_NONE;

    ServerAddress address;
    if (!ParseServer(login.host, address)) {
        Fail(FTPERROR_HOST_NOT_FOUND, "Not a server address: '" + login.host + "'.", FTPACTION_FAILED);
        return;
    }
    // A line break would end the command and start another.
    if (HasLineBreakOrControl(login.user)) {
        Fail(FTPERROR_INVALID_USER, "The user name holds a control character.", FTPACTION_FAILED);
        return;
    }
    if (HasLineBreakOrControl(login.password)) {
        Fail(FTPERROR_INVALID_PASSWORD, "The password holds a control character.", FTPACTION_FAILED);
        return;
    }
    // Kept for Upload and StartQuit, which build their URLs on it. The login is stored before the
    // transfer starts because Log takes the password to mask from it.
    m_baseUrl = address.baseUrl;
    m_login = login;

    CURL* easy = m_handles->easy;
    // Clears what the last session left, including the QUIT command and short time limits from
    // StartQuit. Each option a session needs therefore has to be set again below.
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Without verbose mode libcurl doesn't call the debug function, and the conversation would be
    // missing from the log.
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &CFtpCurlCallbacks::Debug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_handles->errorText);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_SECONDS);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, RESPONSE_TIMEOUT_SECONDS);
    // Together with the next line: under 1 byte per second for 60 seconds ends the transfer as
    // timed out, which LoseConnection then reports.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, STALL_SECONDS);
    curl_easy_setopt(easy, CURLOPT_USE_SSL, address.implicitTls ? CURLUSESSL_ALL : CURLUSESSL_TRY);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty variable counts as unset and leaves libcurl's own certificate store in use.
    if (const char* certificates = std::getenv("SSL_CERT_FILE"); certificates && *certificates)
        curl_easy_setopt(easy, CURLOPT_CAINFO, certificates);
    // Sends one CWD for the whole folder rather than one per level: "site/img/a.png" gives CWD
    // site/img, then STOR a.png.
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, UPLOAD_BUFFER_BYTES);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &CFtpCurlCallbacks::Read);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CFtpCurlCallbacks::TransferInfo);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // Progress is off by default, and TransferInfo would not be called without this.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CFtpCurlCallbacks::OpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CFtpCurlCallbacks::CloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    // With no user name set, libcurl logs in as anonymous.
    if (!login.user.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, login.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, login.password.c_str());
    }
    // Logging in and looking at the login folder opens the control connection that the uploads reuse.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    StartTransfer(m_baseUrl);
}

// Builds an escaped URL, opens the file and starts the transfer. Failures of the name or the file
// leave the session connected, so the next file can follow.
void CFtpClient::Upload(const std::string& localPath, const std::string& remotePath)
{
    if (m_transferring) {
        Refuse(FTPERROR_BUSY, "An action is already under way.");
        return;
    }
    m_action = FTPACTION_UPLOAD;
    m_error = FTPERROR_NONE;
    m_sent = 0;
    // Differs from m_sent, so the first Poll of an upload reports progress even at 0 bytes, as for
    // an empty file.
    m_reported = -1;
    if (!m_connected) {
        Fail(FTPERROR_STATE, "Not connected to a server.", FTPACTION_FAILED);
        return;
    }

    // Every segment is escaped so that no name can end the command; a control character is refused outright.
    std::string url = m_baseUrl;
    std::string segments;
    bool named = false;
    if (!HasLineBreakOrControl(remotePath)) {
        // A plain slash would only separate host and path, leaving the path relative to the login
        // folder. "/www/a.txt" becomes "%2Fwww/a.txt", which starts at the server's root.
        if (!remotePath.empty() && remotePath.front() == '/')
            url += "%2F";
        std::size_t start = 0;
        // Empty segments are skipped, so "a//b.txt" gives "a/b.txt". Only a segment that reaches
        // the end of the path sets named: "dir/" and "" both leave it false and are refused below.
        while (start <= remotePath.size()) {
            const auto end = std::min(remotePath.find('/', start), remotePath.size());
            if (end > start) {
                // The length is at least 1 here; libcurl would take 0 as a request to measure the
                // string itself and escape the rest of the path.
                char* escaped =
                    curl_easy_escape(m_handles->easy, remotePath.data() + start, static_cast<int>(end - start));
                if (!escaped)
                    throw CMemoryException();
                if (!segments.empty())
                    segments += '/';
                segments += escaped;
                curl_free(escaped);
                named = end == remotePath.size();
            }
            start = end + 1;
        }
    }
    if (!named) {
        Fail(FTPERROR_NAME_NOT_ALLOWED, "Not a remote file name: '" + remotePath + "'.", FTPACTION_UPLOAD);
        return;
    }

    m_file = std::fopen(localPath.c_str(), "rb");
    struct stat status = {};
    // Opening a folder for reading can succeed, so the type is checked too. Asking the open file,
    // not the path, ties type and size to what will be read.
    if (m_file && (fstat(fileno(m_file), &status) != 0 || !S_ISREG(status.st_mode))) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_file) {
        Fail(FTPERROR_CANT_OPEN_FILE, "Could not open '" + localPath + "'.", FTPACTION_UPLOAD);
        return;
    }
    CURL* easy = m_handles->easy;
    // The login transfer asked for no body, and the handle keeps its options from one transfer to
    // the next.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(status.st_size));
    StartTransfer(url + segments);
}

// Aborts whatever runs, then either says QUIT in the background or ends the session at once. The
// second way is taken for an aborted transfer, with no connection, when QUIT can't be started, or
// on a second call during QUIT.
void CFtpClient::Disconnect()
{
    // Both flags are read before m_action and m_transferring are overwritten below.
    const bool wasTransferring = m_transferring;
    const bool quitting = wasTransferring && m_action == FTPACTION_DISCONNECT;
    m_action = FTPACTION_DISCONNECT;
    m_error = FTPERROR_NONE;
    if (m_transferring) {
        curl_multi_remove_handle(m_handles->multi, m_handles->easy);
        m_transferring = false;
        Log(quitting ? "Closed without waiting for the server's goodbye." : "Transfer aborted.");
    }
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // An aborted transfer has taken its connection with it; only an idle session is left to say goodbye.
    if (m_connected && !wasTransferring && StartQuit())
        return;
    EndSession();
}

bool CFtpClient::StartQuit()
{
    // QUIT goes as a command before an empty request on the login folder, so that the wait for its answer runs
    // from the event loop like any transfer, and within its own limit.
    CURL* easy = m_handles->easy;
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_QUOTE, m_handles->quit);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, QUIT_WAIT_SECONDS);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, QUIT_WAIT_SECONDS);
    m_handles->errorText[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, m_baseUrl.c_str());
    // On false, Disconnect falls through to EndSession, so the done notice still comes.
    if (curl_multi_add_handle(m_handles->multi, easy) != CURLM_OK)
        return false;
    m_transferring = true;
    return true;
}

// The connection change is announced only if there was a connection; the done notice follows in
// either case.
void CFtpClient::EndSession()
{
    CloseConnections();
    if (m_connected) {
        m_connected = false;
        Queue(ConnectNotice{false});
    }
    Queue(DoneNotice{FTPACTION_DISCONNECT});
}

int CFtpClient::Poll()
{
    // A listener that calls Poll from inside a notice gets a delay back, and neither the transfer
    // nor the queue is entered twice.
    if (m_polling)
        return POLL_INTERVAL_MS;
    m_polling = true;
    if (m_transferring) {
        int running = 0;
        curl_multi_perform(m_handles->multi, &running);
        // Comes before the finished transfer is read, so the last byte count is queued ahead of
        // the done notice. Several callbacks within one Poll make one notice.
        if (m_action == FTPACTION_UPLOAD && m_sent != m_reported) {
            m_reported = m_sent;
            Queue(ProgressNotice{m_sent});
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_handles->multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_handles->easy) {
                FinishTransfer(message->data.result);
                // FinishTransfer takes the easy handle out and may replace the multi handle, so
                // neither the message nor the old queue may be read after it.
                break;
            }
        }
    }
    // The listener may start or end actions during delivery, which is why m_transferring is looked
    // at again afterwards.
    Deliver();
    m_polling = false;
    if (m_transferring) {
        long wait = -1;
        // libcurl gives -1 when it has no timer set. Both -1 and 250 become 10 here, while 3 and 0
        // are kept.
        curl_multi_timeout(m_handles->multi, &wait);
        return wait < 0 || wait > POLL_INTERVAL_MS ? POLL_INTERVAL_MS : static_cast<int>(wait);
    }
    return m_notices.empty() ? -1 : 0;
}

bool CFtpClient::StartTransfer(const std::string& url)
{
    // FinishTransfer appends this text to its message, so a leftover from an earlier failure must
    // not remain.
    m_handles->errorText[0] = '\0';
    curl_easy_setopt(m_handles->easy, CURLOPT_URL, url.c_str());
    if (curl_multi_add_handle(m_handles->multi, m_handles->easy) != CURLM_OK) {
        Fail(FTPERROR_STATE, "The transfer could not be started.", FTPACTION_FAILED);
        return false;
    }
    m_transferring = true;
    return true;
}

// Closes the file, then settles the action by its kind: a disconnect ends the session whatever the
// result, a success queues its notices, and a failure either spares the connection or gives it up.
// The result comes as an int because the header has no curl types.
void CFtpClient::FinishTransfer(int outcome)
{
    const auto result = static_cast<CURLcode>(outcome);
    // The handle must be out before it can be added again or the multi handle cleaned up. It still
    // answers curl_easy_getinfo afterwards.
    curl_multi_remove_handle(m_handles->multi, m_handles->easy);
    m_transferring = false;
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (m_action == FTPACTION_DISCONNECT) {
        // The files are stored by now: a goodbye that went unanswered is only worth a line in the log.
        if (result != CURLE_OK)
            Log(std::string("No answer to QUIT: ") + curl_easy_strerror(result));
        EndSession();
        return;
    }
    if (result == CURLE_OK) {
        if (m_action == FTPACTION_CONNECT) {
            m_connected = true;
            // Queued before the done notice, so the listener knows of the connection when it hears
            // that connecting finished.
            Queue(ConnectNotice{true});
        }
        Queue(DoneNotice{m_action});
        return;
    }

    long reply = 0;
    curl_easy_getinfo(m_handles->easy, CURLINFO_RESPONSE_CODE, &reply);
    std::string text = curl_easy_strerror(result);
    if (m_handles->errorText[0])
        text += std::string(": ") + m_handles->errorText;
    const std::int32_t code = ErrorCodeOf(result, reply);
    // An upload refused with reply 553 finishes as FTPACTION_UPLOAD with the session intact; a
    // failed login goes to LoseConnection whatever its code.
    if (m_action == FTPACTION_UPLOAD && LeavesConnection(result))
        Fail(code, text, FTPACTION_UPLOAD);
    else
        LoseConnection(code, text);
}

// Ends an action without touching the connection. The listener gets the log line, the error and
// then the done notice, in that order.
void CFtpClient::Fail(std::int32_t code, const std::string& text, FtpAction finished)
{
    m_error = code;
    Log(text);
    Queue(ErrorNotice{code, text});
    Queue(DoneNotice{finished});
}

// Queues no done notice, since that would look like the end of the action under way; m_error does
// change.
void CFtpClient::Refuse(std::int32_t code, const std::string& text)
{
    m_error = code;
    Log(text);
    Queue(ErrorNotice{code, text});
}

void CFtpClient::LoseConnection(std::int32_t code, const std::string& text)
{
    m_error = code;
    Log(text);
    Queue(ErrorNotice{code, text});
    // Whatever is left of it is of no further use; a later connect starts afresh.
    CloseConnections();
    // A login that failed was never announced as connected, so it gives no connection change.
    if (m_connected) {
        m_connected = false;
        Queue(ConnectNotice{false});
    }
    Queue(DoneNotice{FTPACTION_FAILED});
}

void CFtpClient::ShutSockets()
{
    // Shut, not closed: the descriptors still belong to libcurl, which closes them through
    // CloseSocket and so takes them off this list.
    for (const int socket : m_sockets)
        ::shutdown(socket, SHUT_RDWR);
}

void CFtpClient::CloseConnections()
{
    // Closing the cache of connections says QUIT again on those still open and would wait for the answer on the
    // window's thread; shut sockets make that fail at once.
    ShutSockets();
    // The easy handle must already be out of the multi handle. Cleaning up drops the cached
    // connections, and the new multi handle lets a later Connect work.
    curl_multi_cleanup(m_handles->multi);
    m_handles->multi = curl_multi_init();
    if (!m_handles->multi)
        throw CMemoryException();
}

void CFtpClient::Log(const std::string& text)
{
    std::string line = text;
    // Very short passwords would match ordinary text and garble the log, and an empty one would
    // keep ReplaceAll from ending. The PASS command is masked by LogCurlText at any length.
    if (m_login.password.size() >= 4)
        ReplaceAll(line, m_login.password, PASSWORD_MASK);
    Queue(LogNotice{line});
}

void CFtpClient::LogCurlText(int kind, const char* data, std::size_t size)
{
    // Lets through kinds 0 to 2, which are also the indexes of m_logPending. File contents and TLS
    // data come under other kinds and stay out of the log.
    if (kind != CURLINFO_TEXT && kind != CURLINFO_HEADER_IN && kind != CURLINFO_HEADER_OUT)
        return;
    std::string& pending = m_logPending[kind];
    // Text may arrive in pieces: "PASS se" and "cret\r\n" are joined before the line is looked at,
    // so the mask covers the whole password. Each kind has its own buffer, so sent and received
    // text don't mix.
    pending.append(data, size);
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (kind == CURLINFO_HEADER_OUT && LowerAscii(line.substr(0, 5)) == "pass ")
            line = line.substr(0, 5) + PASSWORD_MASK;
        Log(line);
    }
}

// Fills libcurl's buffer from the open file. A return of 0 means the end of the file, so a read
// error has to be told apart from it and aborts the upload instead; LeavesConnection then keeps
// the session.
std::size_t CFtpClient::ReadUpload(char* buffer, std::size_t size)
{
    if (!m_file)
        return CURL_READFUNC_ABORT;
    const std::size_t got = std::fread(buffer, 1, size, m_file);
    if (got == 0 && std::ferror(m_file))
        return CURL_READFUNC_ABORT;
    return got;
}

int CFtpClient::OpenSocket(int family, int type, int protocol)
{
    // Close-on-exec keeps programs started by this process from inheriting the connection and
    // holding it open.
    const int socket = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (socket >= 0)
        m_sockets.push_back(socket);
    return socket >= 0 ? socket : CURL_SOCKET_BAD;
}

int CFtpClient::CloseSocket(int socket)
{
    // Taken off the list before closing, as the system may give the number out again and
    // ShutSockets would then shut something unrelated.
    m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), socket), m_sockets.end());
    return ::close(socket);
}

// Hands the notices out in the order they were queued, including those that the listener's own
// calls add meanwhile. The listener must not destroy the client from a notice, because the loop
// goes on using the queue.
void CFtpClient::Deliver()
{
    while (!m_notices.empty()) {
        // Moved out and removed before the call, so the queue is consistent if the listener starts
        // another action.
        Notice notice = std::move(m_notices.front());
        m_notices.pop_front();
        if (const auto* error = std::get_if<ErrorNotice>(&notice))
            m_listener.OnFtpError(error->code, error->text);
        else if (const auto* change = std::get_if<ConnectNotice>(&notice))
            m_listener.OnFtpConnectChange(change->connected);
        else if (const auto* log = std::get_if<LogNotice>(&notice))
            m_listener.OnFtpLogLine(log->text);
        else if (const auto* done = std::get_if<DoneNotice>(&notice))
            m_listener.OnFtpDone(done->finished);
        else if (const auto* progress = std::get_if<ProgressNotice>(&notice))
            m_listener.OnFtpProgress(progress->bytes);
    }
}
