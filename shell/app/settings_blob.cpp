// The settings blob: the application default settings, the poll settings and the FTP settings as one binary
// value, QSettings("Kestrane: Quorin", "Quorin") key "Quorin/Prefs", holding the image's exact bytes.

#include "shell/app/quorin_app.h"

#include "foundation/errors.h"
#include "foundation/serialization.h"
#include "platform/core/data_protection.h"

#include <QSettings>

namespace {

constexpr std::uint16_t APP_SCHEMA = 5;
// Blobs from this schema on carry the FTP settings.
constexpr std::uint16_t FTP_SCHEMA = 5;

constexpr const char* ORGANIZATION = "Kestrane: Quorin";
constexpr const char* APPLICATION = "Quorin";
constexpr const char* PREFS_KEY = "Quorin/Prefs";

void Exchange(CArchive& archive, std::string& text)
{
    if (archive.IsStoring())
        archive << text;
    else
        archive >> text;
}

} // namespace

void CQuorinApp::Serialize(CArchive& archive)
{
    std::uint16_t schema = APP_SCHEMA;
    SerializeSchemaVersion(APP_SCHEMA, schema, archive);
    m_defaultPrefs.Serialize(archive);
    m_pollSettings.Serialize(archive);
    if (schema < FTP_SCHEMA)
        return;

    CFtpSettings& ftp = m_ftpSettings;
    if (archive.IsStoring())
        archive << ftp.m_lastFtpUpload;
    else
        archive >> ftp.m_lastFtpUpload;
    Exchange(archive, ftp.m_ftpLocalPath);
    Exchange(archive, ftp.m_ftpHost);
    Exchange(archive, ftp.m_ftpUser);
    if (archive.IsStoring()) {
        archive << ProtectSecret(ftp.m_ftpPassword);
    } else {
        std::string stored;
        archive >> stored;
        ftp.m_ftpPassword = UnprotectSecret(stored);
    }
    Exchange(archive, ftp.m_ftpDirectory);
}

void CQuorinApp::LoadSettings()
{
    QSettings settings(ORGANIZATION, APPLICATION);
    m_recentFiles.Read(settings);
    bool loaded = false;
    if (settings.contains(PREFS_KEY)) {
        const QByteArray blob = settings.value(PREFS_KEY).toByteArray();
        const auto* data = reinterpret_cast<const std::uint8_t*>(blob.constData());
        loaded = LoadObjectFromBytes({data, static_cast<std::size_t>(blob.size())}, *this, true);
    }
    if (!loaded) {
        NotifyUser("Unable to locate INI settings (Normal for first time users).  Using default values",
                   MB_ICONEXCLAMATION | MB_HELP, HELP_NO_SETTINGS);
        m_defaultPrefs.SetDefaults();
    }
}

bool CQuorinApp::SaveSettings()
{
    if (m_monitorKeep)
        m_monitorKeep();
    const ByteArray bytes = SaveObjectToBytes(*this);
    QSettings settings(ORGANIZATION, APPLICATION);
    settings.setValue(PREFS_KEY,
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    m_recentFiles.Write(settings);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        NotifyUser("Problem saving prefs(2).", MB_ICONEXCLAMATION | MB_HELP, HELP_SAVING_SETTINGS);
        return false;
    }
    return true;
}
