/*
 * Sets the defaults of the processing settings and moves them to or from an archive. One routine
 * serves both directions, so the order of its calls is the stored layout, and the schema number
 * decides which fields a record has.
 */
#include "shell/app/poll_settings.h"

#include "foundation/serialization.h"

namespace {

constexpr std::uint16_t POLL_SETTINGS_SCHEMA = 4;

// Stored as a 32-bit BOOL: any value but 0 is true.
void ExchangeBool(CArchive& archive, bool& value)
{
    // A fixed 32-bit value keeps the record independent of the size of the compiler's bool.
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(value ? 1 : 0);
        return;
    }
    std::int32_t stored = 0;
    archive >> stored;
    value = stored != 0;
}

void ExchangeInt(CArchive& archive, std::int32_t& value)
{
    if (archive.IsStoring())
        archive << value;
    else
        archive >> value;
}

} // namespace

void CPollSettings::SetDefaults()
{
    m_bAutoRun = false;
    m_bAutoFtp = false;
    m_bDownloadMail = true;
    m_readFlags = READ_UNREAD_MESSAGES;
    m_nInterval = 0;
    m_bSendMail = true;
    m_rcWindow = {};
    m_bGuessForm = true;
    m_nMatchRate = 60;
    m_nReserved1 = 1;
    m_nReserved2 = 1;
    m_nReserved3 = 0;
    m_strReserved.clear();
}

void CPollSettings::Serialize(CArchive& archive)
{
    std::uint16_t schema = POLL_SETTINGS_SCHEMA;
    SerializeSchemaVersion(POLL_SETTINGS_SCHEMA, schema, archive);

    ExchangeBool(archive, m_bAutoRun);
    // This field sits second in the record and not at its end, so a schema 1 record must skip it
    // here or every later field would be read out of place.
    if (schema >= 2)
        ExchangeBool(archive, m_bSendMail);
    else
        m_bSendMail = true;
    ExchangeInt(archive, m_readFlags);
    ExchangeInt(archive, m_nInterval);
    ExchangeInt(archive, m_rcWindow.left);
    ExchangeInt(archive, m_rcWindow.top);
    ExchangeInt(archive, m_rcWindow.right);
    ExchangeInt(archive, m_rcWindow.bottom);
    ExchangeBool(archive, m_bGuessForm);
    ExchangeInt(archive, m_nMatchRate);
    ExchangeInt(archive, m_nReserved1);
    ExchangeInt(archive, m_nReserved2);
    ExchangeInt(archive, m_nReserved3);
    if (archive.IsStoring())
        archive << m_strReserved;
    else
        archive >> m_strReserved;
    // Fields of later schemas follow at the end. Loading a schema 2 record into a fresh object
    // leaves m_bAutoFtp false and m_bDownloadMail true, as SetDefaults made them.
    if (schema >= 3)
        ExchangeBool(archive, m_bAutoFtp);
    if (schema >= 4)
        ExchangeBool(archive, m_bDownloadMail);
}
