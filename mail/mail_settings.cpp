/*
 * Writes and reads a mail account behind a schema number, with both passwords protected on the way
 * out and unprotected on the way in. The two halves of Serialize must name the fields in the same
 * order.
 */
#include "mail/mail_settings.h"

#include "foundation/serialization.h"
#include "platform/core/data_protection.h"

namespace {

// Schema 1 ends after the SMTP server and schema 2 adds the profile. A further field belongs at
// the end, with a higher number and its own test when loading.
constexpr std::uint16_t SCHEMA = 2;

void StoreSecret(CArchive& archive, const std::string& secret)
{
    archive << ProtectSecret(secret);
}

std::string LoadSecret(CArchive& archive)
{
    std::string stored;
    archive >> stored;
    return UnprotectSecret(stored);
}

} // namespace

void CMailSettings::Clear()
{
    *this = CMailSettings();
}

void CMailSettings::Serialize(CArchive& archive)
{
    std::uint16_t schema = SCHEMA;
    SerializeSchemaVersion(SCHEMA, schema, archive);
    if (archive.IsStoring()) {
        archive << m_mailSystem << m_address;
        StoreSecret(archive, m_password);
        archive << m_popServer << m_popAccount;
        StoreSecret(archive, m_popPassword);
        archive << m_smtpServer << m_profile;
        return;
    }
    archive >> m_mailSystem >> m_address;
    m_password = LoadSecret(archive);
    archive >> m_popServer >> m_popAccount;
    m_popPassword = LoadSecret(archive);
    archive >> m_smtpServer;
    // Accounts stored before profiles existed keep the profile they have.
    if (schema >= 2)
        archive >> m_profile;
}
