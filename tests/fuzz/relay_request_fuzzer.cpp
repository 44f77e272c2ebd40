// What a browser, or anyone, can send the web relay: the input up to its first NUL byte is the query string
// (no NUL: none) and the rest is the posted body. Whatever arrives, the answer is a status and a few known
// headers, a browser is sent on only to the allowed page, and a mail goes only to an allowed address with the
// relay's own headers.

#include "relay/relay.h"
#include "tests/fuzz/fuzz_setting.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The constructor of CRelaySetup writes these three into the relay's settings, and CheckAnswer and
// CheckMail compare the outcome with the same values. The recipient and the domain have to stay in
// lower case, because CheckMail lowers the address it compares with them.
constexpr const char* ALLOWED_RECIPIENT = "survey@example.org";
constexpr const char* ALLOWED_DOMAIN = "example.net";
constexpr const char* ALLOWED_PAGE = "https://example.org/thanks";
constexpr std::string_view ANSWER_HEADERS[] = {"Status: ", "Location: ", "Content-Type: text/html", "Allow: POST"};
// CheckMail compares line i of a mail with entry i and the number of lines with the size of this
// array, so both the order and the count are part of the check.
constexpr std::string_view MAIL_HEADERS[] = {"From: ",         "To: ",
                                             "Subject: ",      "Date: ",
                                             "Message-ID: ",   "MIME-Version: 1.0",
                                             "Content-Type: ", "Content-Transfer-Encoding: 7bit"};

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

bool StartsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

// Splits at each newline and stops at an empty line or when no newline is left, so a last piece
// without its newline is dropped. Callers therefore pass the header with its final newline: "A:
// 1\nB: 2\n" gives "A: 1" and "B: 2".
std::vector<std::string_view> HeaderLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos && end > at; end = text.find('\n', at)) {
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Accepts 0x20 to 0x7E only. A byte from 0x80 up is refused whether char is signed (it is
// negative, below 0x20) or unsigned (it is above 0x7E), and a carriage return is refused too.
bool IsPrintable(std::string_view text)
{
    for (const char c : text)
        if (c < 0x20 || c >= 0x7F)
            return false;
    return true;
}

// The relay's settings and a mail command that keeps the message it is given.
class CRelaySetup
{
public:
    CRelaySetup()
    {
        const CTempHome& home = CFuzzSetting::Get().Home();
        m_settingsPath = home / "relay.conf";
        m_mailPath = home / "relay-mail.eml";
        const std::string sendmail = home / "relay-sendmail";
        // The script ignores the -t and -i of the settings and copies its input to m_mailPath, so
        // the existence of that file tells that the relay ran its mail command.
        WriteBytes(sendmail, "#!/bin/sh\nexec cat > '" + m_mailPath + "'\n");
        std::filesystem::permissions(sendmail, std::filesystem::perms::owner_all);
        WriteBytes(m_settingsPath, "sender = Quorin Relay <relay@example.org>\n"
                                   "sendmail = " +
                                       sendmail + " -t -i\nallow_recipient = " + ALLOWED_RECIPIENT +
                                       "\nallow_domain = " + ALLOWED_DOMAIN + "\nallow_redirect = " + ALLOWED_PAGE +
                                       "\nmax_post_bytes = 2048\n");
    }

    std::string m_settingsPath;
    std::string m_mailPath;
};

void CheckAnswer(std::string_view answer)
{
    const std::size_t end = answer.find("\n\n");
    Require(StartsWith(answer, "Status: ") && end != std::string_view::npos, "the answer starts with its status");
    // One character past the position found keeps the newline of the last header line, without
    // which HeaderLines would leave that line unchecked.
    for (std::string_view line : HeaderLines(answer.substr(0, end + 1))) {
        bool known = false;
        for (std::string_view header : ANSWER_HEADERS)
            known = known || StartsWith(line, header);
        Require(known && IsPrintable(line), "the answer has only the relay's own header lines");
        if (StartsWith(line, "Location: "))
            Require(StartsWith(line.substr(10), ALLOWED_PAGE), "a browser is sent on only to an allowed page");
    }
}

void CheckMail(std::string_view mail)
{
    const std::size_t end = mail.find("\n\n");
    Require(end != std::string_view::npos, "a mail has a header");
    const std::vector<std::string_view> lines = HeaderLines(mail.substr(0, end + 1));
    Require(lines.size() == std::size(MAIL_HEADERS), "a mail has only the relay's header lines");
    for (std::size_t i = 0; i < lines.size(); ++i)
        Require(StartsWith(lines[i], MAIL_HEADERS[i]) && IsPrintable(lines[i]), "a mail's header lines are its own");
    // Index 1 exists and starts with "To: " because the count and order were checked just before;
    // the four characters skipped are that name, colon and space.
    std::string to(lines[1].substr(4));
    for (char& c : to)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string domainEnd = std::string("@") + ALLOWED_DOMAIN;
    Require(to == ALLOWED_RECIPIENT || (to.size() > domainEnd.size() &&
                                        to.compare(to.size() - domainEnd.size(), domainEnd.size(), domainEnd) == 0),
            "a mail goes only to an allowed address");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built with the first input and kept for the later ones, so the settings and the script are
    // written once per process.
    static CRelaySetup setup;
    const std::string_view input = AsText(data, size);
    const std::size_t split = input.find('\0');
    const std::string_view query = split == std::string_view::npos ? std::string_view() : input.substr(0, split);
    const std::string_view body = split == std::string_view::npos ? input : input.substr(split + 1);

    RelayRequest request;
    request.method = "POST";
    // The length is that of the body after the split: the input "a=1", NUL, "b=2" gives the query
    // "a=1" and the length "3". Bodies above the max_post_bytes of the settings reach the relay as
    // well.
    request.contentLength = std::to_string(body.size());
    request.contentType = "application/x-www-form-urlencoded";
    request.queryString = std::string(query);
    request.settingsPath = setup.m_settingsPath;

    // The post arrives as the web server hands it over: all of it, then the end.
    const int posted = memfd_create("post", MFD_CLOEXEC);
    // Writing leaves the file position at the end, so it is set back to the start; otherwise the
    // relay would read an empty post. An empty body passes, since zero bytes written equals its
    // size.
    Require(posted >= 0 && write(posted, body.data(), body.size()) == static_cast<ssize_t>(body.size()) &&
                lseek(posted, 0, SEEK_SET) == 0,
            "the body is posted");
    // The mail of an earlier input would otherwise be taken for one sent by this input. Removing a
    // file that does not exist is no error.
    std::filesystem::remove(setup.m_mailPath);
    const std::string answer = HandleRelayRequest(request, posted);
    close(posted);

    CheckAnswer(answer);
    const bool mailed = std::filesystem::exists(setup.m_mailPath);
    Require(mailed == (StartsWith(answer, "Status: 200") || StartsWith(answer, "Status: 302")),
            "a mail is sent exactly when the relay says so");
    if (mailed)
        CheckMail(ReadFile(setup.m_mailPath));
    return 0;
}
