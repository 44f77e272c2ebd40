/*
 * Builds the mail for one web answer and checks that its body can be read again. ComposeAnswerBody
 * makes the body from the reply key and the form's serialised image, AnswerBodyReadsBack finds the
 * key in it and compares, and ComposeAnswerMail puts the headers in front. The first two must be
 * given the same addressing, since its form name and record number go into the key and are
 * compared with it.
 */
#include "relay/answer_mail.h"

#include "engine/processing/reply_key.h"
#include "foundation/email_address.h"
#include "foundation/serialization.h"
#include "foundation/uuencode.h"
#include "platform/core/format.h"

#include <random>
#include <unistd.h>

namespace {

// FormatReplyKey writes version 1, which in a web key names the archive encoding of the data between the copies.
static_assert(KEYDATA_ARCHIVE == 1);

// AnswerBodyReadsBack rejects a key whose web flag is zero.
constexpr std::int32_t WEB_FLAG = 1;
constexpr std::int32_t NO_ACTION = 0;
constexpr std::int32_t NO_FORM_INCLUDED = 0;
constexpr std::int32_t NO_RECEIVE_COUNT = 0;
// A key carries an empty form name as a blank.
constexpr const char* EMPTY_FORM_NAME = " ";
constexpr const char* MESSAGE_ID_DOMAIN = "quorin-relay.invalid";

// gmtime_r counts weekdays from Sunday and months from January, both starting at 0, so the order
// in these two tables must stay.
constexpr const char* WEEKDAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string ReplyKey(const AnswerAddressing& addressing)
{
    return FormatReplyKey(false, addressing.formName.empty() ? EMPTY_FORM_NAME : addressing.formName.c_str(),
                          addressing.recordId, NO_ACTION, NO_FORM_INCLUDED, NO_RECEIVE_COUNT, WEB_FLAG);
}

std::string WithLfLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '\r')
            out += c;
    return out;
}

// RFC 5322 form in UTC, in English whatever the locale.
std::string MailDate(std::time_t now)
{
    // A time of 0 gives "Thu, 1 Jan 1970 00:00:00 +0000".
    std::tm utc{};
    gmtime_r(&now, &utc);
    return Sprintf("%s, %d %s %04d %02d:%02d:%02d +0000", WEEKDAYS[utc.tm_wday], utc.tm_mday, MONTHS[utc.tm_mon],
                   utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string MessageId(const std::string& sender, std::time_t now)
{
    const std::string address = ExtractEmailAddress(sender);
    const std::size_t at = address.rfind('@');
    const std::string domain = at == std::string::npos ? MESSAGE_ID_DOMAIN : address.substr(at + 1);
    std::random_device random;
    // Two 32-bit draws make 64 bits, printed as 16 hex digits: 1 and 2 give 0000000100000002. The
    // cast comes before the shift, because shifting a 32-bit value by 32 is undefined.
    const unsigned long long unique = (static_cast<unsigned long long>(random()) << 32) | random();
    return Sprintf("<%lld.%d.%016llx@%s>", static_cast<long long>(now), static_cast<int>(getpid()), unique, domain);
}

} // namespace

std::string ComposeAnswerBody(const AnswerAddressing& addressing, CWWWForm& form)
{
    const std::string key = ReplyKey(addressing);
    const ByteArray image = SaveObjectToBytes(form);
    return key + "\n" + WithLfLineEnds(UuEncode(image)) + key + "\n";
}

bool AnswerBodyReadsBack(const std::string& body, const AnswerAddressing& addressing)
{
    CQNFormKey key;
    key.Locate(body);
    return key.m_status == KEYS_GOOD && key.m_webFlag != 0 && key.m_version == KEYDATA_ARCHIVE &&
           key.m_formName == addressing.formName && key.m_recordId == addressing.recordId;
}

std::string ComposeAnswerMail(const AnswerAddressing& addressing, const std::string& body, std::time_t now)
{
    // The form name, sender and recipient go into the header lines as they are, so a line break in
    // one of them would start a header of its own. The empty line after the last header divides
    // the headers from the body.
    const std::string subject =
        addressing.formName.empty() ? "Web answer" : Sprintf("Web answer to %s", addressing.formName);
    return Sprintf("From: %s\nTo: %s\nSubject: %s\nDate: %s\nMessage-ID: %s\nMIME-Version: 1.0\n"
                   "Content-Type: text/plain; charset=us-ascii\nContent-Transfer-Encoding: 7bit\n\n",
                   addressing.sender, addressing.recipient, subject, MailDate(now), MessageId(addressing.sender, now)) +
           body;
}
