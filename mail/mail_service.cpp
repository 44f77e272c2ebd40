/*
 * Holds what the transports share: the session state, the error texts and the two tables by which
 * a transport is listed or made by name. The base methods do the common part of a step, such as
 * recording the activity, copying the settings or emptying a message; the Active Messaging and
 * CDONTS overrides call them first and then do the mailbox work. The activity set last goes into
 * the text of a later mail system error. LogOn fills the state that the other calls use, and
 * LogOff forgets the settings and counts.
 */
#include "mail/mail_service.h"

#include "foundation/errors.h"
#include "mail/transports/active_messaging_transport.h"
#include "mail/transports/cdonts_transport.h"
#include "mail/transports/mapi_controls_transport.h"
#include "mail/transports/simple_mapi_transport.h"
#include "mail/transports/smtp_pop_transport.h"
#include "platform/core/format.h"
#include "platform/mail/local_mail.h"

#include <functional>

// GetMapiErrorText scans the rows up to the one with code -1, so that row must stay last. Codes
// may have gaps: 7 has no row and is reported as unspecified.
const MapiErrorRow MAPI_ERROR_TABLE[] = {
    {1, 2, "User Abort."},
    {2, 2, "Failure"},
    {3, 2, "Login Failure"},
    {4, 2, "Disk Full."},
    {5, 2, "Insufficient Memory."},
    {6, 2, "Access Denied"},
    {8, 2, "Too Many Sessions"},
    {9, 2, "Too Many Files"},
    {10, 1, "Too Many Recipients"},
    {11, 2, "Attachment Not Found"},
    {12, 2, "Attachment Open Failure"},
    {13, 2, "Attachment Write Failure"},
    {14, 1, "UnKnown Recipient"},
    {15, 1, "Bad Recipient Type"},
    {16, 1, "No Messages"},
    {17, 1, "Invalid Message"},
    {18, 1, "Text Too Large"},
    {19, 2, "Invalid Session"},
    {20, 2, "Type Not Supported"},
    {21, 1, "Ambiguous Recipient"},
    {22, 1, "Message In Use"},
    {23, 2, "Network Failure"},
    {24, 2, "Invalid Edit Fields"},
    {25, 1, "Invalid Recipients"},
    {26, 2, "Not Supported"},
    {-1, 0, nullptr},
};

namespace {

constexpr int MAX_PROFILES = 10;
// Counted in bytes: a name of 120 bytes is listed by its first 99.
constexpr std::size_t MAX_PROFILE_NAME = 99;

struct Transport
{
    const char* name;
    std::function<std::unique_ptr<CMailService>()> make;
};

// Gives each transport's constructor the same signature, so that the table can hold them side by
// side.
template <typename T>
std::unique_ptr<CMailService> Make()
{
    return std::make_unique<T>();
}

// The order of creation by name.
const Transport TRANSPORTS[] = {
    {"Simple Mapi32", Make<CMailService_MAPI32>},     {"Simple Mapi Control", Make<CMailService_MAPICtrl>},
    {"NT4.0 SMTP/CDONTS", Make<CMailService_CDONTS>}, {"Active Messaging", Make<CMailService_CDO>},
    {"SMTP/POP", Make<CMailService_SMTPPOP>},
};

// The order of the list that the settings page shows.
constexpr const char* LISTED[] = {"Active Messaging", "Simple Mapi32", "Simple Mapi Control", "NT4.0 SMTP/CDONTS",
                                  "SMTP/POP"};

} // namespace

CMailService::CMailService() = default;

CMailService::~CMailService()
{
    try {
        // The derived part is already gone when this runs, so a transport that holds a session
        // must close it in its own destructor.
        CMailService::LogOff();
    } catch (...) {
        // Logging off only forgets state here.
    }
}

unsigned CMailService::GetUsedSettings(const CMailSettings*) const
{
    return MAILSET_NAME_AND_ADDRESS | MAILSET_PASSWORD | MAILSET_PROFILE;
}

std::string CMailService::GetName() const
{
    return "";
}

void CMailService::GetProfiles(std::vector<std::string>& profiles)
{
    profiles.clear();
    try {
        // Only failures derived from CException are swallowed; anything else reaches the caller.
        for (const LocalProfile& profile : ReadMailProfiles()) {
            if (static_cast<int>(profiles.size()) == MAX_PROFILES)
                break;
            profiles.push_back(profile.name.substr(0, MAX_PROFILE_NAME));
        }
    } catch (const CException&) {
        // The list keeps what it has.
    }
}

void CMailService::GetAddressBook(std::vector<std::string>& addresses)
{
    SetActivity("Address Book");
    addresses.clear();
}

// Transports call this before they open a mailbox. It leaves the message count alone, which the
// transport sets once it knows its inbox.
void CMailService::LogOn(QWidget* parent, CMailSettings& settings, bool showLogonUI, bool, int readFlags)
{
    SetActivity("Logging On");
    // The session works on this copy, so a later change to the caller's record does not alter it.
    // The pointer kept below tells which record the session was opened for.
    m_settings.Assign(settings);
    m_readFlags = readFlags;
    m_showLogonUI = showLogonUI;
    m_parent = parent;
    m_callerSettings = &settings;
}

void CMailService::LogOff()
{
    SetActivity("Logging Off");
    m_settings.Clear();
    m_callerSettings = nullptr;
    m_availableCount = 0;
    m_receivedCount = 0;
    m_sentCount = 0;
}

int CMailService::GetMessageCount()
{
    SetActivity("Receiving Message");
    return m_availableCount;
}

// Overrides call this first and then fill the emptied message. The date is the time of reading,
// not the time the mail was sent.
bool CMailService::ReceiveMessage(CMailMessage& message, bool)
{
    SetActivity("Receiving Message");
    message.Clear();
    message.m_received = 1;
    message.m_date = CDateTime::Now();
    ++m_receivedCount;
    return true;
}

void CMailService::ReleaseMessage(int)
{
    SetActivity("Releasing read message");
}

bool CMailService::SendMessage(CMailMessage& message, bool)
{
    // Clears the result of an earlier attempt, so that a message sent again does not keep its old
    // error code.
    message.m_errorCode = MAIL_SUCCESS;
    SetActivity("Sending Message");
    // Changes the caller's message in place. Overrides must call this before they build the
    // outgoing mail, or it would carry the raw text.
    NormalizeMailText(message.m_subject);
    NormalizeMailText(message.m_body);
    ++m_sentCount;
    return true;
}

std::string CMailService::ActivitySuffix() const
{
    return m_activity ? std::string("While '") + m_activity + "'. " : std::string();
}

std::string CMailService::MailSystemErrorText(long code, const std::string& meaning, const std::string& source,
                                              const std::string& description) const
{
    // The code is printed in hexadecimal with at least eight digits: 14 appears as '0000000e'.
    // GetName is virtual, so the text carries the transport's own name.
    return Sprintf("Mail service '%s' error code '%08lx' meaning '%s/%s/%s'.", GetName(), code, meaning, source,
                   description) +
           ActivitySuffix();
}

void CMailService::ReportMailSystemError(long code, const std::string& meaning, const std::string& source,
                                         const std::string& description) const
{
    ThrowKSException(MailSystemErrorText(code, meaning, source, description));
}

// Code 14 gives "UnKnown Recipient" with severity 1; code 7 gives "Unspecified MAPI Error 7" with
// severity 2. Code 0 gives an empty text and severity 0.
std::string GetMapiErrorText(int code, int* severity)
{
    if (severity)
        *severity = 0;
    if (code == 0)
        return "";
    for (const MapiErrorRow* row = MAPI_ERROR_TABLE; row->code != -1; ++row)
        if (row->code == code) {
            if (severity)
                *severity = row->severity;
            return row->text;
        }
    if (severity)
        *severity = 2;
    return Sprintf("Unspecified MAPI Error %ld", static_cast<long>(code));
}

bool HasAddressTypePrefix(std::string_view address)
{
    const auto colon = address.find(':');
    // The limit keeps a colon further right from counting as a prefix: in "Conference:a" it stands
    // at index 10, so the result is false.
    return colon != std::string_view::npos && colon <= 8;
}

void ListMailServices(std::vector<std::string>& names)
{
    names.clear();
    // The outer loop sets the order shown. A new transport needs an entry in both tables; with one
    // in TRANSPORTS alone it can be made by name but is not listed.
    for (const char* listed : LISTED)
        for (const Transport& transport : TRANSPORTS)
            if (std::string_view(transport.name) == listed) {
                try {
                    // The transport is made only to see whether its constructor succeeds and to
                    // ask its name, and is destroyed at the end of this statement.
                    names.push_back(transport.make()->GetName());
                } catch (...) {
                    // A transport whose mail system is missing is not offered.
                }
            }
}

std::unique_ptr<CMailService> CreateMailServiceByName(const std::string& name)
{
    for (const Transport& transport : TRANSPORTS) {
        if (name != transport.name)
            continue;
        try {
            return transport.make();
        } catch (...) {
            // Whatever the constructor threw is replaced by this one text, so the original cause
            // is not passed on.
            ThrowKSException("Unable to create mail service '" + name + "'");
        }
    }
    ThrowKSException("Unable to locate mail service '" + name + "'");
}
