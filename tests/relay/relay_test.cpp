// Runs the real quorin-relay as a web server would: a made-up CGI environment, the post on its standard input,
// and a sendmail stand-in in the test's home that keeps what it is given.

#include "engine/processing/reply_key.h"
#include "engine/web/web_answer.h"
#include "foundation/serialization.h"
#include "foundation/uuencode.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The relay's entire answer to a good post without a redirect. The empty line after Content-Type
// ends the CGI headers. The first test compares the whole output with this text, so a changed byte
// in the relay's page fails it. The tests of refusals only check that the sentence in the body is
// absent.
constexpr const char* THANKS_PAGE = "Status: 200 OK\n"
                                    "Content-Type: text/html\n\n"
                                    "<head><title>Thanks</title></head>\n"
                                    "<body>\n<h1>Thanks</h1>\n"
                                    "Your Request Has Been Processed<hr></body>\n";
// Still encoded as on the wire: '+' stands for a space and %40 for '@'. Tests append "&NAME=value"
// to it, so it must not end in '&'. Its address has to match the allow_recipient line that the
// fixture writes.
constexpr const char* GOOD_FIELDS =
    "Q1=2&Q2=Hello+world&QNCMD_EMAIL=survey%40example.org&QNCMD_FORMNAME=SURVEY&QNCMD_E_ID=5";
// The sanitizers of a sanitizer build read these in the relay too.
constexpr const char* PASSED_VARIABLES[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"};

// A file that cannot be opened reads as an empty string, not as an error, so a test that expects
// content has to compare it or check Mailed() first.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
// the text is on disk before the relay or the script that uses it is started.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// CGI output opens with the status, so the first line is enough to tell how the relay decided.
// Output without a line break comes back whole.
std::string StatusLine(const std::string& output)
{
    return output.substr(0, output.find('\n'));
}

// Starts each test with a setup that works: a mail command that succeeds and one allowed
// recipient. A test then changes just the part it is about, so a refusal can be put down to that
// change. Settings, request, response, log and mail share one home per test.
class RelayTest : public ::testing::Test
{
protected:
    RelayTest()
    {
        WriteSendmail(0);
        WriteSettings("allow_recipient = survey@example.org\n");
    }

    std::string SettingsPath() const { return m_home / "relay.conf"; }
    std::string MailPath() const { return m_home / "mail.eml"; }
    // The script creates this file as soon as it runs, even when it then exits with an error. The
    // file also outlives a post, so a loop in which some posts are mailed must remove it before
    // the next one.
    bool Mailed() const { return std::filesystem::exists(MailPath()); }

    // Writes the file anew with a good sender and mail command first and the given lines after
    // them. Each given line needs its own line break. A test that wants no sender or another mail
    // command has to write the file itself.
    void WriteSettings(const std::string& lines)
    {
        WriteFile(SettingsPath(), "# The relay of the tests\n"
                                  "sender = Quorin Relay <relay@example.org>\n"
                                  "sendmail = " +
                                      (m_home / "sendmail") + " -t -i\n" + lines);
    }

    // The script leaves three traces: its arguments joined by spaces in args.txt, its environment
    // in env.txt and its standard input as the mail. For the command "sendmail -t -i", args.txt
    // holds "-t -i". The exit code comes last, so a failing command has still kept the mail.
    void WriteSendmail(int exitCode)
    {
        const std::string script = "#!/bin/sh\n"
                                   "printf '%s\\n' \"$*\" > '" +
                                   (m_home / "args.txt") + "'\nenv > '" + (m_home / "env.txt") + "'\ncat > '" +
                                   MailPath() + "'\nexit " + std::to_string(exitCode) + "\n";
        WriteFile(m_home / "sendmail", script);
        // WriteFile creates a plain file. Without the execute permission the relay could not start
        // the script.
        std::filesystem::permissions(m_home / "sendmail", std::filesystem::perms::owner_all);
    }

    // The relay's whole output for a request of this environment and this standard input.
    std::string Run(std::vector<std::string> environment, const std::string& input)
    {
        // Added to the relay's environment if they are set here. Apart from these, the relay sees
        // just the variables that the test names, since execve replaces the environment.
        for (const char* name : PASSED_VARIABLES)
            if (const char* value = std::getenv(name))
                environment.push_back(std::string(name) + "=" + value);
        // A file as standard input needs no writer beside the relay: it may answer without reading
        // the post, and it meets the end of the input after the last byte.
        WriteFile(m_home / "request.in", input);
        const std::string outputPath = m_home / "response.out";
        // The pointers lead into the strings of environment, so that vector must not change once
        // this list is being filled. The null pointer marks the end for execve.
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(QUORIN_RELAY_PATH), nullptr};

        // The close-on-exec flag drops these descriptors when the relay starts. The copies that
        // dup2 makes do not carry the flag, so standard input, output and error stay open in it.
        const int in = open((m_home / "request.in").c_str(), O_RDONLY | O_CLOEXEC);
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Appends, so that the log still holds the earlier runs of a test that posts several
        // times.
        const int log = open((m_home / "relay.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const pid_t child = fork();
        if (child == 0) {
            dup2(in, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            execve(argv[0], argv, envp.data());
            // Reached only if execve fails. _exit leaves without running the exit handlers and
            // stream buffers inherited from the test program, and 127 makes the check in the
            // parent fail.
            _exit(127);
        }
        close(in);
        close(out);
        close(log);
        int status = 0;
        // The output file is complete only after the relay has ended, so it is read after this
        // wait.
        waitpid(child, &status, 0);
        // A refusal must exit with 0 too: the verdict belongs in the status line, not in the exit
        // code.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(m_home / "relay.log");
        return ReadFile(outputPath);
    }

    // A form post as a browser sends it, with a few of the variables that a web server adds.
    std::string Post(const std::string& fields, std::vector<std::string> extra = {})
    {
        // The length is that of the encoded text, as a web server counts it. The cookie and the
        // address are planted here so that a test can search the mail and the mail command's
        // environment for them.
        std::vector<std::string> environment = {
            "REQUEST_METHOD=POST",
            "CONTENT_TYPE=application/x-www-form-urlencoded",
            "CONTENT_LENGTH=" + std::to_string(fields.size()),
            "QUORIN_RELAY_CONFIG=" + SettingsPath(),
            "HTTP_COOKIE=session=secret-cookie-42",
            "REMOTE_ADDR=203.0.113.9",
        };
        environment.insert(environment.end(), extra.begin(), extra.end());
        return Run(environment, fields);
    }

    CTempHome m_home;
};

// Follows one post all the way: the page returned, the mail headers, the key lines, and then the
// answer decoded from the mail as a receiver would read it.
TEST_F(RelayTest, MailsAGoodPostBetweenTwoWebKeysAndThanks)
{
    EXPECT_EQ(Post(GOOD_FIELDS, {"QUERY_STRING=Q3=from+query"}), THANKS_PAGE);

    ASSERT_TRUE(Mailed());
    const std::string mail = ReadFile(MailPath());
    // The first empty line ends the headers. One of its two line breaks stays with the headers, so
    // that a pattern ending in a line break also matches the last header. The body starts after
    // both.
    const std::size_t bodyStart = mail.find("\n\n");
    ASSERT_NE(bodyStart, std::string::npos);
    const std::string headers = mail.substr(0, bodyStart + 1);
    for (const char* header : {"From: Quorin Relay <relay@example.org>\n", "To: survey@example.org\n",
                               "Subject: Web answer to SURVEY\n", "Date: ", "Message-ID: <"})
        EXPECT_NE(headers.find(header), std::string::npos) << header;
    EXPECT_EQ(headers.find("\r"), std::string::npos);

    const std::string body = mail.substr(bodyStart + 2);
    // The same line must open and close the body. SURVEY and 5 are the form name and record id of
    // GOOD_FIELDS.
    const std::string key = "{####1.SURVEY.5.0.0.0.1.1065####}\n";
    EXPECT_EQ(body.substr(0, key.size()), key);
    // Guards the subtraction below, which is unsigned and would wrap round for a body shorter than
    // the key.
    ASSERT_GE(body.size(), key.size());
    EXPECT_EQ(body.substr(body.size() - key.size()), key);
    // Only line feeds and printable ASCII pass, so a tab or carriage return fails. So does a byte
    // from 0x80 up, whether char is signed (it is negative) or unsigned (it is above 0x7E).
    for (const char c : mail)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "not plain 7-bit text";

    CQNFormKey located;
    ASSERT_TRUE(located.Locate(mail));
    EXPECT_EQ(located.m_status, KEYS_GOOD);
    EXPECT_NE(located.m_webFlag, 0);
    EXPECT_EQ(located.m_version, KEYDATA_ARCHIVE);
    EXPECT_EQ(located.m_formName, "SURVEY");
    EXPECT_EQ(located.m_recordId, 5);

    CWWWForm answer;
    // The offsets found by Locate count from the start of the whole mail, headers included, so
    // they are applied to mail and not to body.
    ASSERT_TRUE(LoadObjectFromBytes(UuDecode(std::string_view(mail).substr(located.m_bodyStart, located.m_bodyLength)),
                                    answer, false));
    // The order matters, since responses are fetched by index: the posted fields come first as
    // they were sent, then the one from the query string. The values are decoded, for example
    // "Hello+world" to "Hello world".
    const std::pair<const char*, const char*> fields[] = {
        {"Q1", "2"},         {"Q2", "Hello world"}, {"QNCMD_EMAIL", "survey@example.org"}, {"QNCMD_FORMNAME", "SURVEY"},
        {"QNCMD_E_ID", "5"}, {"Q3", "from query"},
    };
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const CWWWResponse* response = answer.GetResponse(static_cast<int>(i));
        ASSERT_NE(response, nullptr) << i;
        EXPECT_EQ(response->m_name, fields[i].first);
        EXPECT_EQ(response->m_value, fields[i].second);
        EXPECT_EQ(response->m_type, WEB_FIELD_POSTED);
    }
    // The index just past the last field gives null, so the relay has added no field of its own.
    EXPECT_EQ(answer.GetResponse(static_cast<int>(std::size(fields))), nullptr);
    EXPECT_EQ(answer.m_formName, "SURVEY");

    // Nothing of the web server's environment travels, neither in the mail nor into the mail command.
    EXPECT_EQ(ReadFile(m_home / "args.txt"), "-t -i\n");
    for (const std::string& text : {mail, ReadFile(m_home / "env.txt")})
        for (const char* secret : {"secret-cookie-42", "203.0.113.9", "HTTP_COOKIE", "REMOTE_ADDR"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_F(RelayTest, SendsTheBrowserOnOnlyToAllowedPages)
{
    WriteSettings("allow_recipient = survey@example.org\n"
                  "allow_redirect = https://example.org/thanks/\n"
                  "allow_redirect = https://answers.example.net\n");
    // An allowed page comes back decoded but otherwise as posted. The host matches regardless of
    // case, yet ANSWERS keeps its capitals in the Location line.
    const struct
    {
        const char* posted;
        const char* location;
    } allowed[] = {
        {"https%3A%2F%2Fexample.org%2Fthanks%2Fdone.html", "https://example.org/thanks/done.html"},
        {"https://answers.example.net", "https://answers.example.net"},
        {"https://ANSWERS.example.net/page?x=1", "https://ANSWERS.example.net/page?x=1"},
    };
    for (const auto& c : allowed) {
        // A mail left by the previous row would make the check below pass without a new one.
        std::filesystem::remove(MailPath());
        EXPECT_EQ(Post(std::string(GOOD_FIELDS) + "&QNCMD_REDIRECT=" + c.posted),
                  std::string("Status: 302 Found\nLocation: ") + c.location + "\n\n")
            << c.posted;
        EXPECT_TRUE(Mailed()) << c.posted;
    }
    // The older field name for the same page.
    EXPECT_EQ(StatusLine(Post(std::string(GOOD_FIELDS) + "&QN:REDIRECT=https://answers.example.net/")),
              "Status: 302 Found");

    const struct
    {
        const char* posted;
        const char* status;
    } refused[] = {
        {"https://evil.test/", "Status: 403 Forbidden"},
        {"https://answers.example.net.evil.test/", "Status: 403 Forbidden"},
        {"https://answers.example.net@evil.test/", "Status: 403 Forbidden"},
        {"https://example.org/other/", "Status: 403 Forbidden"},
        {"http://example.org/thanks/", "Status: 403 Forbidden"},
        {"https://example.org/thanks/%0D%0ASet-Cookie:+x=1", "Status: 400 Bad Request"},
        {"https://example.org/thanks/a+b", "Status: 400 Bad Request"},
    };
    for (const auto& c : refused) {
        std::filesystem::remove(MailPath());
        const std::string output = Post(std::string(GOOD_FIELDS) + "&QNCMD_REDIRECT=" + c.posted);
        EXPECT_EQ(StatusLine(output), c.status) << c.posted;
        EXPECT_EQ(output.find("Location:"), std::string::npos) << c.posted;
        // The redirect must be judged before the mail goes out: a post with a refused page is not
        // mailed at all.
        EXPECT_FALSE(Mailed()) << c.posted;
    }
}

TEST_F(RelayTest, MailsOnlyToAllowedRecipients)
{
    // The capitals are deliberate: addresses must match regardless of case on both sides.
    // allow_domain admits any name at exactly this domain, but not at a domain below it.
    WriteSettings("allow_recipient = Survey@Example.org\nallow_domain = forms.example.net\n");
    // Spaces around an address are dropped, so "+anyone%40forms.example.net+" passes. A
    // well-formed address that is not allowed gets 403. Text that is not one plain address gets
    // 400, even when it contains an allowed one, as with the list of two or the name with angle
    // brackets.
    const struct
    {
        const char* email;
        const char* status;
    } cases[] = {
        {"survey%40example.org", "Status: 200 OK"},
        {"SURVEY%40EXAMPLE.ORG", "Status: 200 OK"},
        {"+anyone%40forms.example.net+", "Status: 200 OK"},
        {"other%40example.org", "Status: 403 Forbidden"},
        {"x%40sub.forms.example.net", "Status: 403 Forbidden"},
        {"x%40forms.example.net.evil.test", "Status: 403 Forbidden"},
        {"evil%40evil.test%2C+x%40forms.example.net", "Status: 400 Bad Request"},
        {"Survey+%3Csurvey%40example.org%3E", "Status: 400 Bad Request"},
        {"survey%40example.org%0D%0ABcc%3A+evil%40evil.test", "Status: 400 Bad Request"},
        {"%7Ccommand%40forms.example.net", "Status: 400 Bad Request"},
        {"", "Status: 400 Bad Request"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(MailPath());
        const std::string fields = std::string("Q1=2&QNCMD_FORMNAME=SURVEY&QNCMD_E_ID=5&QNCMD_EMAIL=") + c.email;
        EXPECT_EQ(StatusLine(Post(fields)), c.status) << c.email;
        // Mail must exist exactly when the status is 200. The std::string makes this a comparison
        // of text and not of pointers.
        EXPECT_EQ(Mailed(), std::string(c.status) == "Status: 200 OK") << c.email;
    }
}

// Calls Run directly for the table, because Post would supply a correct length and content type.
TEST_F(RelayTest, RefusesPostsItCannotCarry)
{
    const std::string good = GOOD_FIELDS;
    const std::string config = "QUORIN_RELAY_CONFIG=" + SettingsPath();
    const std::string urlencoded = "CONTENT_TYPE=application/x-www-form-urlencoded";
    // 64 * 1024 + 1 is 65537 bytes, one more than the default limit.
    const std::string tooLong(64 * 1024 + 1, 'x');
    // The length is tested from both sides: an input that ends 10 bytes early and one that goes on
    // after the stated length are both refused, not padded or cut. The huge length does not fit
    // into 64 bits and must still count as too large, not wrap round to a small number.
    const struct
    {
        const char* why;
        std::vector<std::string> environment;
        std::string input;
        const char* status;
    } cases[] = {
        {"no length", {"REQUEST_METHOD=POST", config}, good, "Status: 411 Length Required"},
        {"a GET", {"REQUEST_METHOD=GET", config, "QUERY_STRING=" + good}, "", "Status: 405 Method Not Allowed"},
        {"multipart",
         {"REQUEST_METHOD=POST", config, "CONTENT_TYPE=multipart/form-data; boundary=x",
          "CONTENT_LENGTH=" + std::to_string(good.size())},
         good,
         "Status: 415 Unsupported Media Type"},
        {"length no number", {"REQUEST_METHOD=POST", config, "CONTENT_LENGTH=12x"}, good, "Status: 400 Bad Request"},
        {"shorter than said",
         {"REQUEST_METHOD=POST", config, "CONTENT_LENGTH=" + std::to_string(good.size() + 10)},
         good,
         "Status: 400 Bad Request"},
        {"longer than said",
         {"REQUEST_METHOD=POST", config, "CONTENT_LENGTH=" + std::to_string(good.size())},
         good + "&Q9=more",
         "Status: 400 Bad Request"},
        {"above the default limit",
         {"REQUEST_METHOD=POST", config, urlencoded, "CONTENT_LENGTH=" + std::to_string(tooLong.size())},
         tooLong,
         "Status: 413 Payload Too Large"},
        {"huge length",
         {"REQUEST_METHOD=POST", config, "CONTENT_LENGTH=99999999999999999999999"},
         good,
         "Status: 413 Payload Too Large"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusLine(Run(c.environment, c.input)), c.status) << c.why;
        EXPECT_FALSE(Mailed()) << c.why;
    }

    // The good post is longer than 40 bytes, so the lower limit alone turns it from accepted into
    // refused.
    WriteSettings("allow_recipient = survey@example.org\nmax_post_bytes = 40\n");
    EXPECT_EQ(StatusLine(Post(good)), "Status: 413 Payload Too Large");
    EXPECT_FALSE(Mailed());
}

TEST_F(RelayTest, RefusesFieldsThatWouldBreakTheMailOrItsKey)
{
    // A valid answer and an allowed address, so that just the form name or the record id can be
    // the reason for a refusal.
    const std::string address = "Q1=2&QNCMD_EMAIL=survey%40example.org";
    // The form name goes into the Subject line and into the key. A line break would start a header
    // of its own, and a '.' separates the parts of the key, so "MY.SURVEY" would shift the parts
    // after it.
    const struct
    {
        const char* why;
        std::string fields;
    } cases[] = {
        {"line break in the form name", address + "&QNCMD_FORMNAME=SURVEY%0D%0ABcc:+evil@evil.test&QNCMD_E_ID=5"},
        {"bare line feed in the form name", address + "&QNCMD_FORMNAME=SURVEY%0ABcc:+evil@evil.test"},
        {"8-bit form name", address + "&QNCMD_FORMNAME=UMFRAGE%C4"},
        {"a '.' in the form name", address + "&QNCMD_FORMNAME=MY.SURVEY&QNCMD_E_ID=5"},
        {"a form name too long for a key", address + "&QNCMD_FORMNAME=" + std::string(70, 'A') + "&QNCMD_E_ID=5"},
        {"a record id that is no number", address + "&QNCMD_FORMNAME=SURVEY&QNCMD_E_ID=5x"},
        {"a negative record id", address + "&QNCMD_FORMNAME=SURVEY&QNCMD_E_ID=-5"},
    };
    for (const auto& c : cases) {
        const std::string output = Post(c.fields);
        EXPECT_EQ(StatusLine(output), "Status: 400 Bad Request") << c.why;
        EXPECT_EQ(output.find("Your Request Has Been Processed"), std::string::npos) << c.why;
        EXPECT_FALSE(Mailed()) << c.why;
    }
}

// Tells two states apart: without a settings file no recipient is allowed, which gives 403, while
// a file with a line that cannot be used gives 500.
TEST_F(RelayTest, AllowsNothingWithoutUsableSettings)
{
    std::filesystem::remove(SettingsPath());
    const std::string output = Post(GOOD_FIELDS);
    EXPECT_EQ(StatusLine(output), "Status: 403 Forbidden");
    EXPECT_EQ(output.find("Your Request Has Been Processed"), std::string::npos);
    EXPECT_FALSE(Mailed());

    // One bad line spoils the whole file, even beside a valid recipient. The first row misspells
    // the setting's name on purpose: an unknown name must be an error and not be skipped.
    const char* damaged[] = {
        "allow_recipent = survey@example.org\n",
        "allow_recipient = survey@example.org\nmax_post_bytes = lots\n",
        "allow_recipient = survey@example.org\npost_seconds = 0\n",
        "allow_recipient = survey@example.org\npost_seconds = 1.5\n",
        "allow_recipient = survey@example.org\nsendmail = sendmail -t\n",
        "allow_recipient = survey@example.org\nallow_redirect = /thanks\n",
        "allow_recipient = survey@example.org\njust words\n",
    };
    for (const char* lines : damaged) {
        WriteSettings(lines);
        EXPECT_EQ(StatusLine(Post(GOOD_FIELDS)), "Status: 500 Internal Server Error") << lines;
        EXPECT_FALSE(Mailed()) << lines;
    }
    // Written directly, because WriteSettings would put a sender line in.
    WriteFile(SettingsPath(), "allow_recipient = survey@example.org\n");
    EXPECT_EQ(StatusLine(Post(GOOD_FIELDS)), "Status: 500 Internal Server Error") << "no sender";
    EXPECT_FALSE(Mailed());
}

TEST_F(RelayTest, ShowsAnErrorWhenTheMailCommandFails)
{
    // The script stores the mail before it exits with 75, so Mailed() would be true here and says
    // nothing. What counts is that the browser is not thanked.
    WriteSendmail(75);
    std::string output = Post(GOOD_FIELDS);
    EXPECT_EQ(StatusLine(output), "Status: 500 Internal Server Error");
    EXPECT_EQ(output.find("Your Request Has Been Processed"), std::string::npos);

    // The second way to fail: the command cannot be started at all.
    WriteFile(SettingsPath(), "sender = relay@example.org\nsendmail = " + (m_home / "no-such-sendmail") +
                                  "\nallow_recipient = survey@example.org\n");
    output = Post(GOOD_FIELDS);
    EXPECT_EQ(StatusLine(output), "Status: 500 Internal Server Error");
    EXPECT_EQ(output.find("Your Request Has Been Processed"), std::string::npos);
}

} // namespace
