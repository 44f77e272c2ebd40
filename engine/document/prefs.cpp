/*
 * Gives the settings their defaults and moves them to and from an archive, with a schema number in
 * front of each section so that older archives still load. One Serialize per section serves both
 * directions, and tests on the schema number decide which later fields take part. CPrefs gathers
 * the sections, hands them out by number and loads into a copy first. The order of the exchange
 * calls is the storage format, so a call that is moved or added changes what older archives seem
 * to contain.
 */
#include "engine/document/prefs.h"

#include "foundation/serialization.h"

// The installation's relay address is a build setting (QUORIN_DEFAULT_RELAY_URL).
const char* const DEFAULT_RELAY_URL = QUORIN_DEFAULT_RELAY_URL;

namespace {

// A number goes up when its layout grows. A new field then needs a test such as schema >= 2 around
// it: a version 1 archive has no bytes for it, and reading it anyway would consume those of
// whatever follows.
constexpr std::uint16_t PREFS_SCHEMA = 7;
constexpr std::uint16_t TEMPLATE_SCHEMA = 1;
constexpr std::uint16_t STATUS_SCHEMA = 1;
constexpr std::uint16_t WWW_SCHEMA = 3;
constexpr std::uint16_t REMINDER_SCHEMA = 1;
constexpr std::uint16_t VERIFICATION_SCHEMA = 2;
constexpr std::uint16_t OUTGOING_SCHEMA = 1;
constexpr std::uint16_t RESERVED_SCHEMA = 1;
constexpr std::uint16_t API_SCHEMA = 1;
constexpr std::uint16_t MAIL_SCHEMA = 3;

constexpr const char* OUTGOING_SUBJECT = "[FORMTITLE] Initial Request";
constexpr const char* OUTGOING_NOTE = "Please take a moment to complete and return this form to [EMAIL]\r\n\r\n"
                                      "It is very important that you return the entire text of this message.\r\n\r\n"
                                      "Thank You.";
constexpr const char* REMINDER_SUBJECT = "[FORMTITLE] [REMINDER] Reminder";
constexpr const char* REMINDER_NOTE =
    "This is the [REMINDER] reminder that you complete the following information.  If you have already sent us "
    "the message please ignore this request.\r\n\r\n"
    "Please take a moment to complete and return this form to [EMAIL].\r\n\r\n"
    "It is very important that you return the entire text of this message.\r\n\r\n"
    "Thanks!";
constexpr const char* VERIFICATION_SUBJECT = "[FORMTITLE] Verification";
constexpr const char* VERIFICATION_NOTE =
    "To ensure accuracy we have enclosed a copy of the form you recently sent us.\r\n\r\n"
    "If everything is correct do nothing, otherwise please make corrections and return the form to  [EMAIL]\r\n\r\n"
    "Thanks!";
constexpr const char* STATUS_SUBJECT = "Quorin Status Report";

// Flags are stored as 32-bit values.
void Exchange(CArchive& archive, bool& flag)
{
    // For a bool this overload wins over the template below, which keeps the stored size at four
    // bytes. On loading, any value but zero counts as true.
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(flag ? 1 : 0);
        return;
    }
    std::int32_t value = 0;
    archive >> value;
    flag = value != 0;
}

template <class T>
void Exchange(CArchive& archive, T& value)
{
    if (archive.IsStoring())
        archive << value;
    else
        archive >> value;
}

// The comma fold runs from left to right, so the order of the arguments is their order in the
// archive: ExchangeAll(archive, a, b) handles a before b in both directions.
template <class... T>
void ExchangeAll(CArchive& archive, T&... values)
{
    (Exchange(archive, values), ...);
}

std::uint16_t ExchangeSchema(CArchive& archive, std::uint16_t current)
{
    // Starts as the current number, so that a caller that is storing passes all its schema tests
    // and writes the newest layout. A caller that is loading gets the archive's number.
    std::uint16_t loaded = current;
    SerializeSchemaVersion(current, loaded, archive);
    return loaded;
}

} // namespace

// ---- CMessageTemplate

CMessageTemplate& CMessageTemplate::operator=(const CMessageTemplate& other)
{
    m_subject = other.m_subject;
    m_body = other.m_body;
    m_bFormIncluded = other.m_bFormIncluded;
    m_bPreview = other.m_bPreview;
    return *this;
}

void CMessageTemplate::Serialize(CArchive& archive)
{
    // The template carries its own number, apart from that of the section around it. The result is
    // ignored because the template has a single layout.
    ExchangeSchema(archive, TEMPLATE_SCHEMA);
    ExchangeAll(archive, m_bFormIncluded, m_bKeyIncluded, m_body, m_bPreview, m_subject);
}

// ---- the sections

CPrefsStatus::CPrefsStatus() : m_template(STATUS_SUBJECT, "")
{
}

void CPrefsStatus::Serialize(CArchive& archive)
{
    ExchangeSchema(archive, STATUS_SCHEMA);
    m_template.Serialize(archive);
    ExchangeAll(archive, m_bUseDefault, m_strings[0], m_strings[1], m_values[0], m_values[1], m_values[2]);
}

CPrefsWWW::CPrefsWWW() : m_cgiUrl(DEFAULT_RELAY_URL)
{
}

void CPrefsWWW::Serialize(CArchive& archive)
{
    const std::uint16_t schema = ExchangeSchema(archive, WWW_SCHEMA);
    ExchangeAll(archive, m_bUseDefault, m_value, m_cgiUrl, m_cgiRedirect);
    // In a version 1 archive the section ends here, and the flag keeps the value it had before the
    // load. Versions 2 and 3 are read alike.
    if (schema >= 2)
        Exchange(archive, m_bAttachWebForm);
}

CPrefsReminder::CPrefsReminder() : m_template(REMINDER_SUBJECT, REMINDER_NOTE)
{
}

void CPrefsReminder::Serialize(CArchive& archive)
{
    ExchangeSchema(archive, REMINDER_SCHEMA);
    m_template.Serialize(archive);
    ExchangeAll(archive, m_bUseDefault, m_interval, m_maxReminders, m_bAutomatic);
}

CPrefsVerification::CPrefsVerification() : m_template(VERIFICATION_SUBJECT, VERIFICATION_NOTE)
{
}

void CPrefsVerification::Serialize(CArchive& archive)
{
    const std::uint16_t schema = ExchangeSchema(archive, VERIFICATION_SCHEMA);
    m_template.Serialize(archive);
    ExchangeAll(archive, m_bUseDefault, m_bActive);
    if (schema >= 2)
        Exchange(archive, m_bNoWebVerification);
}

CPrefsOutgoing::CPrefsOutgoing() : m_template(OUTGOING_SUBJECT, OUTGOING_NOTE)
{
}

void CPrefsOutgoing::Serialize(CArchive& archive)
{
    ExchangeSchema(archive, OUTGOING_SCHEMA);
    m_template.Serialize(archive);
    ExchangeAll(archive, m_bUseDefault, m_tabSize, m_width, m_bFixedFont, m_bAutoWrap, m_bTabsToSpaces);
}

void CPrefsReserved::Serialize(CArchive& archive)
{
    ExchangeSchema(archive, RESERVED_SCHEMA);
    ExchangeAll(archive, m_bUseDefault, m_values[0], m_values[1], m_values[2], m_values[3], m_values[4]);
}

void CPrefsAPI::Serialize(CArchive& archive)
{
    ExchangeSchema(archive, API_SCHEMA);
    ExchangeAll(archive, m_bUseDefault, m_value, m_path, m_parameters, m_runEvery);
}

void CPrefsMail::Serialize(CArchive& archive)
{
    const std::uint16_t schema = ExchangeSchema(archive, MAIL_SCHEMA);
    // The mail settings come before the flag here; where other sections hold a template, it
    // likewise comes first.
    m_mail.Serialize(archive);
    Exchange(archive, m_bUseDefault);
    if (schema >= 2)
        Exchange(archive, m_reserved);
    // Unlike m_reserved, which an old archive leaves alone, m_value is set to 1 when the archive
    // lacks it. Loading version 2 reads m_mail, the flag and m_reserved, then sets m_value to 1.
    // Storing takes the first branch, as the number is then 3.
    if (schema >= 3)
        Exchange(archive, m_value);
    else if (archive.IsLoading())
        m_value = 1;
}

// ---- CPrefs

CPrefs::CPrefs()
{
    SetDefaults();
}

CPrefs::CPrefs(const CPrefs& other)
{
    *this = other;
}

// m_localReportLocation is left out, so the target keeps its own. Code that needs it carried over
// has to copy it separately, as Serialize does.
CPrefs& CPrefs::operator=(const CPrefs& other)
{
    m_status = other.m_status;
    m_www = other.m_www;
    m_reminder = other.m_reminder;
    m_verification = other.m_verification;
    m_outgoing = other.m_outgoing;
    m_reservedSection = other.m_reservedSection;
    m_api = other.m_api;
    m_mail = other.m_mail;
    m_lastPage = other.m_lastPage;
    m_formTitle = other.m_formTitle;
    m_reserved = other.m_reserved;
    return *this;
}

// Each section is replaced by a newly constructed one, so the default texts and the relay address
// come from the section constructors. The report location is cleared too, which assigning a fresh
// CPrefs would not do.
void CPrefs::SetDefaults()
{
    m_status = CPrefsStatus();
    m_www = CPrefsWWW();
    m_reminder = CPrefsReminder();
    m_verification = CPrefsVerification();
    m_outgoing = CPrefsOutgoing();
    m_reservedSection = CPrefsReserved();
    m_api = CPrefsAPI();
    m_mail = CPrefsMail();
    m_lastPage = 0;
    m_formTitle.clear();
    m_reserved.clear();
    m_localReportLocation.clear();
}

CPrefsSection* CPrefs::GetSection(int section)
{
    // The cast only takes back the const added for the call: this overload runs on an object that
    // is not const. It keeps the section table in one place.
    return const_cast<CPrefsSection*>(static_cast<const CPrefs*>(this)->GetSection(section));
}

const CPrefsSection* CPrefs::GetSection(int section) const
{
    switch (section) {
    case PREFS_STATUS:
        return &m_status;
    case PREFS_REMINDER:
        return &m_reminder;
    case PREFS_VERIFICATION:
        return &m_verification;
    case PREFS_OUTGOING:
        return &m_outgoing;
    case PREFS_RESERVED:
        return &m_reservedSection;
    case PREFS_API:
        return &m_api;
    case PREFS_MAIL:
        return &m_mail;
    case PREFS_WWW:
        return &m_www;
    default:
        // An unknown number gives null, so callers with an unchecked number must test the result.
        // Other results point into this object and last no longer than it does.
        return nullptr;
    }
}

void CPrefs::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        ExchangeSchema(archive, PREFS_SCHEMA);
        ExchangeAll(archive, m_lastPage, m_formTitle, m_reserved, m_localReportLocation);
        m_www.Serialize(archive);
    } else {
        // Loaded into a copy and taken over only when the whole archive was read. What an older archive
        // lacks keeps its present value.
        CPrefs loaded(*this);
        // The copy above does not bring the location along. Without this line, an archive older
        // than version 6 would wipe the present one when it is moved back below.
        loaded.m_localReportLocation = m_localReportLocation;
        // For example, version 4 skips one 32-bit value, reads the last page, the title and
        // m_reserved, and leaves the report location and m_www as they were. The remaining
        // sections follow in every version.
        const std::uint16_t schema = ExchangeSchema(archive, PREFS_SCHEMA);
        if (schema < 5) {
            // Settings of that age began with a value that nothing uses.
            std::int32_t unused = 0;
            archive >> unused;
        }
        archive >> loaded.m_lastPage;
        if (schema >= 3)
            archive >> loaded.m_formTitle;
        if (schema >= 4)
            archive >> loaded.m_reserved;
        if (schema >= 6)
            archive >> loaded.m_localReportLocation;
        if (schema >= 7)
            loaded.m_www.Serialize(archive);
        loaded.SerializeSections(archive);
        *this = loaded;
        m_localReportLocation = std::move(loaded.m_localReportLocation);
        // The sections were already read into the copy; going on would read them a second time,
        // past their data.
        return;
    }
    SerializeSections(archive);
}

// The sections in this order are common to all versions. m_www is missing because it joined in
// version 7 and is handled before this call; adding it here would shift the reading of every
// archive.
void CPrefs::SerializeSections(CArchive& archive)
{
    m_api.Serialize(archive);
    m_reservedSection.Serialize(archive);
    m_mail.Serialize(archive);
    m_outgoing.Serialize(archive);
    m_reminder.Serialize(archive);
    m_status.Serialize(archive);
    m_verification.Serialize(archive);
}
