#pragma once
// The settings of one form, or the application defaults: eight sections, each with a flag that says to use
// the application default section of the same kind instead. Stored in form documents and in the settings
// blob. Copying a CPrefs copies every section but never the local report location, so a form made from the
// defaults starts without one.

#include "mail/mail_settings.h"
#include "platform/core/archive.h"

#include <cstdint>
#include <string>

enum PrefsSection : int
{
    PREFS_STATUS = 0,
    PREFS_REMINDER = 1,
    PREFS_VERIFICATION = 2,
    PREFS_OUTGOING = 3,
    PREFS_RESERVED = 4,
    PREFS_API = 5,
    PREFS_MAIL = 6,
    PREFS_WWW = 7,
};

// The subject and note of one kind of message.
class CMessageTemplate
{
public:
    CMessageTemplate() = default;
    CMessageTemplate(std::string subject, std::string body) : m_subject(std::move(subject)), m_body(std::move(body)) {}
    CMessageTemplate(const CMessageTemplate& other) { *this = other; }
    // Copies all but the key-included flag, which is set wherever a template is used.
    CMessageTemplate& operator=(const CMessageTemplate& other);
    void Serialize(CArchive& archive);

    std::string m_subject;
    // The note shown above the form.
    std::string m_body;
    bool m_bFormIncluded = true;
    bool m_bKeyIncluded = true;
    bool m_bPreview = false;
};

class CPrefsSection
{
public:
    virtual ~CPrefsSection() = default;
    virtual void Serialize(CArchive& archive) = 0;

    // Use the application default section of this kind instead.
    bool m_bUseDefault = true;

protected:
    CPrefsSection() = default;
    CPrefsSection(const CPrefsSection&) = default;
    CPrefsSection& operator=(const CPrefsSection&) = default;
};

class CPrefsStatus : public CPrefsSection
{
public:
    CPrefsStatus();
    void Serialize(CArchive& archive) override;

    CMessageTemplate m_template;
    // Stored and copied; nothing uses them.
    std::string m_strings[2];
    std::int32_t m_values[3] = {};
};

class CPrefsWWW : public CPrefsSection
{
public:
    CPrefsWWW();
    void Serialize(CArchive& archive) override;

    // Stored and copied; no page shows it.
    std::int32_t m_value = 0;
    // The web relay that the web form posts to.
    std::string m_cgiUrl;
    // The page shown after posting.
    std::string m_cgiRedirect;
    // Attach the web form "WebForm.htm" to outgoing requests.
    bool m_bAttachWebForm = true;
};

class CPrefsReminder : public CPrefsSection
{
public:
    CPrefsReminder();
    void Serialize(CArchive& archive) override;

    CMessageTemplate m_template;
    // Seconds from the last mailing to the next reminder.
    std::int32_t m_interval = 86400;
    std::int32_t m_maxReminders = 2;
    bool m_bAutomatic = true;
};

class CPrefsVerification : public CPrefsSection
{
public:
    CPrefsVerification();
    void Serialize(CArchive& archive) override;

    // Send a verification copy after a parsed reply.
    bool m_bActive = true;
    // No verification for answers that came through the web form.
    bool m_bNoWebVerification = true;
    CMessageTemplate m_template;
};

class CPrefsOutgoing : public CPrefsSection
{
public:
    CPrefsOutgoing();
    void Serialize(CArchive& archive) override;

    std::int32_t m_tabSize = 5;
    std::int32_t m_width = 65;
    bool m_bFixedFont = true;
    bool m_bAutoWrap = false;
    bool m_bTabsToSpaces = false;
    // The initial request.
    CMessageTemplate m_template;
};

class CPrefsReserved : public CPrefsSection
{
public:
    void Serialize(CArchive& archive) override;

    // Stored and copied; no page shows them.
    std::int32_t m_values[5] = {};
};

// When the external program runs: RUN_NEVER, after every poll, when there was work, hourly or daily.
enum ApiRunEvery : std::int32_t
{
    RUN_NEVER = 0,
    RUN_EVERY_POLL = 1,
    RUN_WHEN_WORK = 2,
    RUN_EVERY_HOUR = 3600,
    RUN_EVERY_DAY = 86400,
};

class CPrefsAPI : public CPrefsSection
{
public:
    void Serialize(CArchive& archive) override;

    // Stored and copied; no page shows it.
    std::int32_t m_value = 1;
    std::string m_path;
    std::string m_parameters;
    std::int32_t m_runEvery = RUN_NEVER;
};

class CPrefsMail : public CPrefsSection
{
public:
    void Serialize(CArchive& archive) override;

    // Stored and copied; nothing sets it.
    std::int32_t m_reserved = 0;
    // Stored and copied; no page shows it.
    std::int32_t m_value = 1;
    CMailSettings m_mail;
};

class CPrefs
{
public:
    CPrefs();
    // Copies as operator= does: the local report location stays empty.
    CPrefs(const CPrefs& other);
    // Copies the sections, the last page, the form title and the reserved string; not the local report
    // location.
    CPrefs& operator=(const CPrefs& other);

    // Every section to its defaults, the last page to 0 and the three texts emptied.
    void SetDefaults();
    // The section of that kind; null for any other number.
    CPrefsSection* GetSection(int section);
    const CPrefsSection* GetSection(int section) const;

    // A damaged or newer archive throws CArchiveException and leaves the settings as they were.
    void Serialize(CArchive& archive);

    // The settings sheet's page that was active when it was last closed with OK.
    std::int16_t m_lastPage = 0;
    // The text of the form's "[FORMTITLE]".
    std::string m_formTitle;
    // Stored and copied; nothing sets it.
    std::string m_reserved;
    // The path of the form's HTML report; it has no default.
    std::string m_localReportLocation;

    CPrefsStatus m_status;
    CPrefsWWW m_www;
    CPrefsReminder m_reminder;
    CPrefsVerification m_verification;
    CPrefsOutgoing m_outgoing;
    CPrefsReserved m_reservedSection;
    CPrefsAPI m_api;
    CPrefsMail m_mail;

private:
    // The sections in their stored order, after the web section.
    void SerializeSections(CArchive& archive);
};

// The web relay's address that new settings start with.
extern const char* const DEFAULT_RELAY_URL;
