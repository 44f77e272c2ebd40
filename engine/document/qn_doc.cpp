/*
 * Stores and loads the form, chooses between its own settings and the application defaults, and
 * derives names, companion paths and the cycle lock from the owner's document path. Without an
 * owner or a path those names come back empty, which OpenDatabase answers with an error and
 * ClaimCycles with a granted claim. The database is opened once and stays open until
 * CloseDatabase, and the path remembered at opening lets a later failure tell a vanished file from
 * one never built.
 */
#include "engine/document/qn_doc.h"

#include "engine/document/engine_host.h"
#include "engine/document/quorin_doc.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/serialization.h"
#include "platform/core/format.h"

#include <cctype>

namespace {

constexpr std::uint16_t QNDOC_SCHEMA = 3;
// This schema kept the form title after the locked flag.
constexpr std::uint16_t QNDOC_SCHEMA_WITH_TITLE = 2;

struct PathParts
{
    // Keeps its closing slash, so that a name can be appended directly; empty when the path has no
    // slash.
    std::string folder;
    // The file name without its extension.
    std::string stem;
    bool hasExtension = false;
};

// "/a.b/Survey.v2.qdf" gives the folder "/a.b/", the stem "Survey.v2" and an extension. The dot is
// sought only after the folder is cut off, so a dot in a folder name never counts as an extension.
PathParts SplitPath(const std::string& path)
{
    PathParts parts;
    const std::size_t slash = path.rfind('/');
    parts.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    parts.stem = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = parts.stem.rfind('.');
    if (dot != std::string::npos) {
        parts.stem.erase(dot);
        parts.hasExtension = true;
    }
    return parts;
}

// Changes ASCII letters only and ignores the locale, so other bytes, such as those of UTF-8
// letters, pass through unchanged.
std::string ToLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string ToUpper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

} // namespace

// The settings are a copy, so later changes to the defaults reach this form only through sections
// whose use-default flag is set, which GetSettings looks up live.
CQNDoc::CQNDoc(CQuorinDoc* owner)
    : m_prefs(GetEngineHost().m_defaultPrefs), m_lastReply(CDateTime::FromDays(0)),
      m_lastProcessing(CDateTime::FromDays(0)), m_lastReport(CDateTime::FromDays(0)), m_pOwner(owner)
{
}

CQNDoc::~CQNDoc() = default;

void CQNDoc::Serialize(CArchive& archive)
{
    std::uint16_t schema = QNDOC_SCHEMA;
    SerializeSchemaVersion(QNDOC_SCHEMA, schema, archive);
    if (archive.IsStoring()) {
        m_formInfo.Serialize(archive);
        m_prefs.Serialize(archive);
        archive << static_cast<std::int32_t>(m_bLocked ? 1 : 0);
        return;
    }
    // Everything is read before anything is kept, so that a damaged file leaves the document as it was.
    CFormInfo form;
    CPrefs prefs;
    std::int32_t locked = 0;
    form.Serialize(archive);
    prefs.Serialize(archive);
    archive >> locked;
    // The title follows the locked flag in the stream, so it can only be read here, and it must be
    // in prefs before the assignment below.
    if (schema == QNDOC_SCHEMA_WITH_TITLE)
        archive >> prefs.m_formTitle;

    m_formInfo.m_targets = std::move(form.m_targets);
    m_formInfo.m_messageText = std::move(form.m_messageText);
    m_formInfo.m_templateText = std::move(form.m_templateText);
    m_formInfo.LinkTargets();
    // Assigning a CPrefs leaves out the report location, so the loaded one is carried over by
    // hand; otherwise it would be lost on every load.
    const std::string reportLocation = prefs.m_localReportLocation;
    m_prefs = prefs;
    m_prefs.m_localReportLocation = reportLocation;
    m_bLocked = locked != 0;
}

// The pointer leads to the live section, so a change made through it may alter the defaults that
// other forms use. Settings dereferences the result unchecked and therefore needs a valid section
// number.
CPrefsSection* CQNDoc::GetSettings(int section)
{
    CPrefsSection* own = m_prefs.GetSection(section);
    if (own && own->m_bUseDefault)
        return GetEngineHost().m_defaultPrefs.GetSection(section);
    return own;
}

std::string CQNDoc::GetReplyAddress()
{
    constexpr unsigned MAIL_ADDRESS_HELP = 153;
    constexpr int DOCUMENT_MAIL_PAGE = 1;
    constexpr int DEFAULT_MAIL_PAGE = 0;
    // Looked up anew on each call, since the settings sheet may change both the address and the
    // flag that selects the section.
    auto address = [this] { return Settings<CPrefsMail>(PREFS_MAIL).m_mail.m_address; };
    if (!address().empty())
        return address();
    NotifyUser(NO_REPLY_ADDRESS, MB_ICONINFORMATION | MB_HELP, MAIL_ADDRESS_HELP);
    if (m_prefs.m_mail.m_bUseDefault)
        GetEngineHost().EditSettings(nullptr, DEFAULT_MAIL_PAGE);
    else
        GetEngineHost().EditSettings(m_pOwner, DOCUMENT_MAIL_PAGE);
    return address();
}

// "/forms/Survey.qdf" gives "SURVEY", while "/forms/Survey" gives an empty name.
std::string CQNDoc::GetFormName() const
{
    if (!m_pOwner || m_pOwner->GetPathName().empty())
        return {};
    const PathParts parts = SplitPath(m_pOwner->GetPathName());
    return parts.hasExtension ? ToUpper(parts.stem) : std::string();
}

std::string CQNDoc::GetCompanionPath(int kind) const
{
    // Indexed by CompanionFile, so the order must match that enum; the range check below keeps the
    // null entry and other numbers from being used.
    static constexpr const char* EXTENSIONS[] = {nullptr, ".mdb", ".vew", ".bak", ".htm"};
    if (!m_pOwner || m_pOwner->GetPathName().empty())
        return {};
    // "/Forms/Survey.qdf" with PATH_DATABASE gives "/Forms/survey.mdb". Unlike the form name, this
    // also works for a document without an extension.
    const PathParts parts = SplitPath(m_pOwner->GetPathName());
    if (kind == PATH_FOLDER)
        return parts.folder;
    if (kind <= PATH_FOLDER || kind > PATH_WEBFORM)
        return {};
    // Only the name is lower-cased: a folder's own spelling is the only one that exists here.
    return parts.folder + ToLower(parts.stem) + EXTENSIONS[kind];
}

void CQNDoc::OpenDatabase(const std::string& path)
{
    // An open database is kept even when another path is asked for; to change files, close it
    // first.
    if (m_database.IsOpen())
        return;
    if (path.empty())
        ThrowKSException("Unable to open database because the form has not been saved or locked.");
    if (!FileExists(path)) {
        if (path == m_openedPath)
            ThrowKSException("Unable to open database '" + path +
                             "': the file is not there; it was deleted or moved "
                             "away.");
        ThrowKSException("Unable to open database '" + path + "', Have you locked the document yet?");
    }
    // Callers expect CKSException, so the database's own exception is translated, keeping its
    // description and code.
    try {
        m_database.Open(path);
    } catch (const CDaoException& e) {
        ThrowKSException(e.m_description, static_cast<std::int32_t>(e.m_errorCode));
    }
    m_openedPath = path;
}

bool CQNDoc::CloseMovedDatabase()
{
    if (!m_database.IsOpen() || !m_database.NeedsReopening())
        return false;
    return CloseDatabase();
}

// Also true when nothing was open. The remembered path is kept, so that a later OpenDatabase can
// report the file as deleted or moved.
bool CQNDoc::CloseDatabase()
{
    if (m_database.IsOpen()) {
        if (m_pOwner)
            m_pOwner->SwitchPane(PANE_PREVIEW);
        m_database.Close();
    }
    return true;
}

void CQNDoc::ReportError(const std::string& text, const CDataSet* record, unsigned helpContext)
{
    std::string message = text;
    // The text is passed as an argument, not as the format, so percent signs in it are shown as
    // they are.
    if (record)
        message = Sprintf("%s\nId %ld, Address %s", text, record->m_e_Id, record->m_e_Addr);
    unsigned type = MB_ICONEXCLAMATION;
    if (helpContext != 0)
        type |= MB_HELP;
    NotifyUser(GetFormName() + "\n" + message, type, helpContext);
}

void CQNDoc::SetStatusText(const std::string& text)
{
    DocumentWindow* window = m_pOwner ? m_pOwner->GetWindow() : nullptr;
    Progress* status = window ? window->GetStatusBar() : nullptr;
    if (status)
        status->SetStatus(text, -1, KEEP_RANGE);
}

std::string CQNDoc::GetCycleLockPath() const
{
    const std::string database = GetCompanionPath(PATH_DATABASE);
    return database.empty() ? std::string() : database + ".lock";
}

// Can be called for each cycle: a lock already held on the same path is granted at once, and
// nothing here gives it up.
CQNDoc::CycleClaim CQNDoc::ClaimCycles()
{
    const std::string path = GetCycleLockPath();
    // Without a file there is no database that another program could open.
    if (path.empty())
        return {true, {}};
    // Saved under another name, the form has a database of its own, and with it a lock of its own.
    if (m_cycleLock.IsHeld() && m_cycleLock.Path() == path)
        return {true, {}};
    const CFileLock::Attempt attempt = m_cycleLock.TryTake(path);
    if (attempt.taken)
        return {true, {}};
    // With an error code, the holder field carries the reason the lock file failed; without one,
    // it names the other program, or is empty when no name could be read.
    return {false, attempt.error != 0
                       ? "Not run: its lock file '" + path + "' could not be made (" + attempt.holder + ")."
                       : "Run by another Quorin (" +
                             (attempt.holder.empty() ? std::string("just starting") : attempt.holder) +
                             "), which has the form open."};
}
