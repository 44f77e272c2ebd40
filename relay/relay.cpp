/*
 * Handles one posted web form, from loading the settings to the page for the browser.
 * HandleRelayRequest calls Relay, which checks and reads the post, takes the addressing and the
 * redirect from the form's fields, sends the mail and returns the CGI answer. A check that fails
 * throws a CRelayRefusal, which unwinds to HandleRelayRequest and becomes a page with its status.
 * The fields are checked before the mail command runs, so a refused field sends nothing.
 */
#include "relay/relay.h"

#include "relay/answer_mail.h"
#include "relay/mail_command.h"
#include "relay/posted_body.h"
#include "relay/relay_refusal.h"
#include "relay/relay_settings.h"
#include "relay/safe_text.h"

#include "engine/web/web_answer.h"
#include "platform/core/format.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

// The hidden fields of a web form, as the relay reads them (names upper-cased). The "QN:" names are the older
// spellings of the same fields.
constexpr const char* FIELD_EMAIL = "QNCMD_EMAIL";
constexpr const char* FIELD_FORM_NAME = "QNCMD_FORMNAME";
constexpr const char* FIELD_FORM_NAME_OLD = "QN:FORM";
constexpr const char* FIELD_RECORD_ID = "QNCMD_E_ID";
constexpr const char* FIELD_REDIRECT = "QNCMD_REDIRECT";
constexpr const char* FIELD_REDIRECT_OLD = "QN:REDIRECT";

constexpr const char* THANKS_TITLE = "Thanks";
constexpr const char* THANKS_TEXT = "Your Request Has Been Processed";
constexpr const char* REFUSAL_TITLE = "Answer Not Sent";

struct StatusLine
{
    RelayStatus status;
    const char* reason;
};

// RefusalPage looks up the reason here; a status without an entry is shown as "Error".
constexpr StatusLine STATUS_LINES[] = {
    {STATUS_BAD_REQUEST, "Bad Request"},
    {STATUS_FORBIDDEN, "Forbidden"},
    {STATUS_METHOD_NOT_ALLOWED, "Method Not Allowed"},
    {STATUS_REQUEST_TIMEOUT, "Request Timeout"},
    {STATUS_LENGTH_REQUIRED, "Length Required"},
    {STATUS_TOO_LARGE, "Payload Too Large"},
    {STATUS_UNSUPPORTED_TYPE, "Unsupported Media Type"},
    {STATUS_SERVER_ERROR, "Internal Server Error"},
};

// Only blanks and tabs go. Line breaks and other controls stay in the value, for the checks that
// follow to see.
std::string TrimSpaces(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

std::string FieldValue(const CWWWForm& form, const char* name, const char* oldName = nullptr)
{
    // The older name counts only when the newer field is absent. A newer field that is there but
    // blank gives an empty value, and the older one is not consulted.
    const std::string* value = form.FindValue(name);
    if (!value && oldName)
        value = form.FindValue(oldName);
    return value ? TrimSpaces(*value) : std::string();
}

std::int32_t RecordId(const CWWWForm& form)
{
    const std::string text = FieldValue(form, FIELD_RECORD_ID);
    if (text.empty())
        return 0;
    std::int32_t id = 0;
    // "42" gives 42, while "42x", "+42", "-1" and "2147483648", one more than an int32 can hold,
    // are all refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || id < 0)
        throw CRelayRefusal(STATUS_BAD_REQUEST, "The form's record number is not a number.");
    return id;
}

AnswerAddressing Addressing(const CWWWForm& form, const CRelaySettings& settings)
{
    AnswerAddressing addressing;
    // The sender comes from the settings and not from the form, so whoever posts cannot choose it.
    addressing.sender = settings.m_sender;
    addressing.recipient = FieldValue(form, FIELD_EMAIL);
    if (addressing.recipient.empty())
        throw CRelayRefusal(STATUS_BAD_REQUEST, "The form names no reply address.");
    if (!IsPlainAddress(addressing.recipient))
        throw CRelayRefusal(STATUS_BAD_REQUEST, "The form's reply address is not a plain mail address.");
    if (!settings.IsRecipientAllowed(addressing.recipient))
        throw CRelayRefusal(STATUS_FORBIDDEN, "This relay does not send answers to that address.");

    addressing.formName = FieldValue(form, FIELD_FORM_NAME, FIELD_FORM_NAME_OLD);
    // The name goes into the mail's Subject line as well as into the reply key.
    if (!IsHeaderSafe(addressing.formName))
        throw CRelayRefusal(STATUS_BAD_REQUEST, "The form's name holds characters that a mail cannot carry.");
    addressing.recordId = RecordId(form);
    return addressing;
}

// The page to send the browser on to, or empty for the thanks page.
std::string Redirect(const CWWWForm& form, const CRelaySettings& settings)
{
    const std::string url = FieldValue(form, FIELD_REDIRECT, FIELD_REDIRECT_OLD);
    if (url.empty())
        return url;
    // The address is written into the Location header as it stands, so its form is checked before
    // the settings are asked about it.
    if (!IsSafeUrl(url))
        throw CRelayRefusal(STATUS_BAD_REQUEST, "The page to show after sending is not a plain address.");
    if (!settings.IsRedirectAllowed(url))
        throw CRelayRefusal(STATUS_FORBIDDEN, "This relay does not send browsers on to that page.");
    return url;
}

void RequirePost(const RelayRequest& request)
{
    if (request.method != "POST")
        throw CRelayRefusal(STATUS_METHOD_NOT_ALLOWED, "Web form answers are sent with POST.");
    // Parameters are cut off, so "application/x-www-form-urlencoded; charset=UTF-8" passes. With
    // no semicolon, find gives npos and substr takes the whole text. A post that names no type is
    // let through by the test below.
    const std::string type =
        LowerCase(Trim(std::string_view(request.contentType).substr(0, request.contentType.find(';'))));
    if (!type.empty() && type != "application/x-www-form-urlencoded")
        throw CRelayRefusal(STATUS_UNSUPPORTED_TYPE, "The form must be posted as URL-encoded fields.");
}

std::string Relay(const RelayRequest& request, int bodyFd)
{
    // Without settings nothing else of the request is looked at, neither its method nor its body.
    const std::optional<CRelaySettings> settings = CRelaySettings::Load(request.settingsPath);
    if (!settings)
        throw CRelayRefusal(STATUS_FORBIDDEN, "This relay is not set up to send answers.");
    RequirePost(request);
    const std::string posted =
        ReadPostedBody(request.contentLength, bodyFd, settings->m_maxPostBytes, settings->m_postTimeLimit);

    CWWWForm form;
    form.ReadCgiInput(posted, request.queryString);
    const AnswerAddressing addressing = Addressing(form, *settings);
    // Settled before the mail goes out; later, a page that is not allowed would bring a refusal
    // for an answer already sent.
    const std::string redirect = Redirect(form, *settings);

    // Must be set before ComposeAnswerBody, which serialises the form as it is at that moment.
    form.m_formName = addressing.formName;
    const std::string body = ComposeAnswerBody(addressing, form);
    // A name with a '.' or one too long for a key would give a mail that the program cannot route or read.
    if (!AnswerBodyReadsBack(body, addressing))
        throw CRelayRefusal(STATUS_BAD_REQUEST, "The form's name cannot be carried in a reply key.");
    if (!RunMailCommand(settings->m_sendmail, ComposeAnswerMail(addressing, body, std::time(nullptr))))
        throw CRelayRefusal(STATUS_SERVER_ERROR, "The answer could not be sent. Please try again later.");

    // The empty line ends the headers, and the redirect carries no body.
    if (!redirect.empty())
        return Sprintf("Status: 302 Found\nLocation: %s\n\n", redirect);
    return "Status: 200 OK\n" + WritePage(THANKS_TEXT, THANKS_TITLE);
}

std::string RefusalPage(RelayStatus status, const std::string& text)
{
    const char* reason = "Error";
    for (const StatusLine& line : STATUS_LINES)
        if (line.status == status)
            reason = line.reason;
    // No empty line follows here, so the header block is still open for Allow and for what
    // WritePage returns.
    std::string page = Sprintf("Status: %d %s\n", static_cast<int>(status), reason);
    if (status == STATUS_METHOD_NOT_ALLOWED)
        page += "Allow: POST\n";
    // The web server's error log says why; the texts hold nothing that the browser posted.
    std::fprintf(stderr, "quorin-relay: %d: %s\n", static_cast<int>(status), text.c_str());
    return page + WritePage(text, REFUSAL_TITLE);
}

} // namespace

std::string HandleRelayRequest(const RelayRequest& request, int bodyFd)
{
    try {
        return Relay(request, bodyFd);
    } catch (const CRelayRefusal& refusal) {
        return RefusalPage(refusal.m_status, refusal.GetErrorMessage());
    } catch (const std::exception&) {
        // The exception's own text reaches neither the browser nor the log; both get this fixed
        // sentence.
        return RefusalPage(STATUS_SERVER_ERROR, "The relay failed. Please try again later.");
    }
}
