#include "engine/document/quorin_doc.h"

#include "engine/database/data_schema.h"
#include "engine/document/engine_host.h"
#include "engine/processing/reply_key.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/serialization.h"
#include "foundation/variant_text.h"
#include "mail/mail_message.h"
#include "platform/core/ascii_case.h"
#include "platform/core/compound_file.h"
#include "platform/core/format.h"
#include "platform/database/dao_recordset.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

QN_IMPLEMENT_SERIAL(CViewSettings, 1, false)

const char* const FORM_FILE_FILTER = "Quorin Forms (*.qnf)|*.qnf|All Files (*.*)|*.*||";

namespace {

constexpr std::uint16_t DOCUMENT_SCHEMA = 1;
constexpr std::uint16_t VIEW_SETTINGS_SCHEMA = 1;
constexpr const char* FRAME_SIZE_SETTING = "FRAME_SIZE";
constexpr const char* UNTITLED = "Untitled";

// The Questions and Responses tables hold a column name in a Text field of this size.
constexpr std::size_t MAX_COLUMN_NAME = 32;

// The fixed column of Data, as the database resolves names, that one of the question's columns would write
// into, when that column is the recipient's address or bookkeeping; empty otherwise. A name of the
// respondent's own columns (e_Name, e_Subject, e_Misc, e_User) may share that column.
std::string KeptFixedColumn(const CQNQuestion& question)
{
    for (const CQNTarget* target = question.m_next; target && target->GetType() == TARGET_RESPONSE;
         target = target->m_next) {
        const std::string name = target->GetName();
        const DataFieldDef* fixed = FindFixedDataField(name);
        if (fixed && (IsBookkeepingColumn(name) || EqualNoCase(fixed->field.m_name, "e_Addr")))
            return fixed->field.m_name;
    }
    return {};
}

// Why two questions would write into one column of Data, or nothing when each has columns of its own. Names
// are compared as the database resolves them, so " Q2" and "q2" are the column Q2.
std::string SharedColumnError(const CFormInfo& form)
{
    std::map<std::string, long> owners;
    CQNQuestion* question = nullptr;
    while (NextQuestion(question, form.FirstTarget())) {
        const long number = question->m_number + 1;
        for (const CQNTarget* target = question->m_next; target && target->GetType() == TARGET_RESPONSE;
             target = target->m_next) {
            const std::string name = target->GetName();
            const auto [owner, added] = owners.emplace(LowerAscii(ResolvedFieldName(name)), number);
            if (!added && owner->second != number)
                return Sprintf("Questions %ld and %ld would both keep their answers in the column '%s': give one "
                               "of them another column name, the document will not be locked.",
                               owner->second, number, std::string(ResolvedFieldName(name)));
        }
    }
    return {};
}

bool IsForbiddenInName(unsigned char c)
{
    // These could end a bracketed name or a quoted literal in a query, or begin markup in a page.
    constexpr std::string_view FORBIDDEN = "[]'\"<>&`";
    return c < 0x20 || c == 0x7F || FORBIDDEN.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsBlankByte(char c)
{
    return c == ' ' || c == '\t';
}

// Mail turns every byte outside printable ASCII into a blank on its way (NormalizeMailText).
bool TravelsInMail(char c)
{
    return c >= 0x20 && c < 0x7F;
}

// True when a key of the widest row, sent as mail sends it, reads back as a key of this form.
bool KeyReadsBack(const std::string& formName)
{
    // An empty name travels as one blank, which the reader drops again.
    const std::string key =
        FormatReplyKey(false, formName.empty() ? " " : formName, std::numeric_limits<std::int32_t>::max(),
                       ACTION_VERIFICATION, 1, std::numeric_limits<std::int32_t>::max(), 0);
    std::string text = std::string(REPLY_KEY_LEAD) + key + "\n\nText\n\n" + std::string(REPLY_KEY_LEAD) + key + "\n";
    NormalizeMailText(text);
    CQNFormKey read;
    return read.Locate(text) && read.m_status == KEYS_GOOD && read.m_formName == formName;
}

struct NameFault
{
    std::string what;
    std::string rule;
};

// What keeps a reply key from carrying the form's name back, or nothing when it can. A key's fields are divided
// by '.', its reader drops blanks at the end of the name and stops at the first "####}", mail carries only
// printable ASCII, and the closing marker must stand near the opening one: "STAFF.2026", "STAFF " or "X####}"
// would give keys that read back as good keys of another form.
std::optional<NameFault> FindNameFault(const std::string& formName)
{
    const std::size_t longest = LongestKeyFormName();
    if (formName.find('.') != std::string::npos)
        return NameFault{"holds a '.'", "whose title has no '.'"};
    if (!formName.empty() && IsBlankByte(formName.back()))
        return NameFault{"ends in a blank", "whose title does not end in a blank"};
    if (!std::all_of(formName.begin(), formName.end(), TravelsInMail))
        return NameFault{"holds a character that mail does not carry unchanged",
                         "whose title has only ASCII letters, digits, blanks and punctuation"};
    if (formName.find(GetReplyKeyMarker(true)) != std::string::npos)
        return NameFault{"holds '" + GetReplyKeyMarker(true) + "', the end of a reply key",
                         "whose title does not hold it"};
    if (formName.size() > longest)
        return NameFault{Sprintf("is longer than %zu characters", longest),
                         Sprintf("whose title has at most %zu characters", longest)};
    if (!KeyReadsBack(formName))
        return NameFault{"cannot be read back from a key", "with another title"};
    return std::nullopt;
}

// A title that the keys can carry, offered in the refusal: the faults turned into '-', cut to the length.
std::string SuggestedTitle(std::string title)
{
    for (char& c : title)
        if (c == '.' || !TravelsInMail(c))
            c = '-';
    const std::string marker = GetReplyKeyMarker(true);
    for (std::size_t at = title.find(marker); at != std::string::npos; at = title.find(marker, at))
        title[at + marker.size() - 1] = '-';
    title.resize(std::min(title.size(), LongestKeyFormName()));
    while (!title.empty() && IsBlankByte(title.back()))
        title.pop_back();
    return title;
}

std::string FormNameError(const std::string& formName, const std::string& path)
{
    const std::optional<NameFault> fault = FindNameFault(formName);
    if (!fault)
        return {};
    const std::size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t extension = file.rfind('.');
    const std::string suggested = SuggestedTitle(file.substr(0, extension)) +
                                  (extension == std::string::npos ? std::string() : file.substr(extension));
    return Sprintf("The form name '%s' %s, which its reply keys cannot carry. Save the form under a file name "
                   "%s (Save As..., for example '%s') and lock that, the document will not be locked.",
                   formName, fault->what, fault->rule, suggested);
}

void AppendInt32(ByteArray& bytes, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
}

// A number written as text, blanks around it allowed; nothing for any other text.
std::optional<double> TextToNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// A caller's id as a number: numbers as they are, rounded, and texts that hold one, such as "3".
std::optional<long> IdNumber(const CVariant& value)
{
    if (value.IsNull() || value.IsEmpty())
        return std::nullopt;
    std::optional<double> number = VariantToDouble(value);
    if (const std::optional<std::string> text = VariantToString(value))
        number = TextToNumber(*text);
    else if (!number)
        return VariantToLong(value);
    if (!number)
        return std::nullopt;
    // A number beyond any id selects nothing; rounding it could wrap round to the id of a group.
    constexpr double ID_LIMIT = 1e18;
    return std::fabs(*number) < ID_LIMIT ? RoundToLong(*number) : std::numeric_limits<long>::max();
}

std::vector<long> ToIds(std::span<const CVariant> values)
{
    std::vector<long> ids;
    for (const CVariant& value : values)
        if (const std::optional<long> number = IdNumber(value))
            ids.push_back(*number);
    return ids;
}

} // namespace

void CViewSettings::Serialize(CArchive& archive)
{
    std::uint16_t schema = VIEW_SETTINGS_SCHEMA;
    SerializeSchemaVersion(VIEW_SETTINGS_SCHEMA, schema, archive);
    if (archive.IsStoring()) {
        archive << m_name;
        archive.WriteCount(m_bytes.size());
        archive.Write(m_bytes);
        return;
    }
    archive >> m_name;
    m_bytes.resize(archive.ReadCount(1));
    archive.Read(m_bytes);
}

CQuorinDoc::CQuorinDoc() : m_qnDoc(this), m_title(UNTITLED)
{
    m_viewSettings.SetMatch(
        [](const std::string& name, const CViewSettings& setting) { return EqualNoCase(name, setting.m_name); });
    GetEngineHost().m_openDocs.push_back(this);
}

CQuorinDoc::~CQuorinDoc()
{
    EngineHost& host = GetEngineHost();
    std::erase(host.m_openDocs, this);
    host.DocumentClosing(*this);
}

bool CQuorinDoc::OnNewDocument()
{
    SetTitle(UNTITLED);
    SetModifiedFlag(false);
    return true;
}

void CQuorinDoc::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        if (m_window)
            m_window->StoreEditor();
        archive << DOCUMENT_SCHEMA;
        m_qnDoc.Serialize(archive);
        return;
    }
    std::uint16_t schema = 0;
    SerializeSchemaVersion(DOCUMENT_SCHEMA, schema, archive);
    m_qnDoc.Serialize(archive);
    if (m_window)
        m_window->ReloadEditor();
}

bool CQuorinDoc::OnOpenDocument(const std::string& path)
{
    try {
        const std::vector<std::uint8_t> bytes = ReadCompoundStream(path, CONTENTS_STREAM);
        CArchive archive(bytes, path);
        Serialize(archive);
    } catch (CArchiveException& e) {
        e.m_description = Sprintf("'%s' is not a Quorin form, or is damaged: %s.", path, e.m_reason);
        ReportException(e, true);
        return false;
    } catch (const CException& e) {
        ReportException(e, true);
        return false;
    }
    // The database of another path has nothing to do with this form.
    if (path != m_pathName)
        m_qnDoc.CloseDatabase();
    SetPathName(path);
    SetModifiedFlag(false);
    UpdateLockIcon();
    return true;
}

bool CQuorinDoc::OnSaveDocument(const std::string& path)
{
    try {
        CArchive archive;
        Serialize(archive);
        WriteCompoundFile(path, CONTENTS_STREAM, archive.Bytes());
    } catch (const CException& e) {
        ReportException(e, true);
        return false;
    }
    SetModifiedFlag(false);
    UpdateLockIcon();
    return true;
}

bool CQuorinDoc::DoSave(const std::string& path)
{
    std::string target = path;
    if (target.empty()) {
        const std::optional<std::string> chosen = GetEngineHost().AskSaveFile("Save As", FORM_FILE_FILTER, m_title);
        if (!chosen)
            return false;
        target = *chosen;
    }
    if (!OnSaveDocument(target))
        return false;
    SetPathName(target);
    return true;
}

bool CQuorinDoc::DoFileSave()
{
    return DoSave(m_pathName);
}

bool CQuorinDoc::OnFileSaveAs()
{
    const bool locked = m_qnDoc.m_bLocked;
    const std::string oldPath = m_pathName;
    m_qnDoc.m_bLocked = false;
    const bool saved = DoSave({});
    m_qnDoc.m_bLocked = locked;
    // Whatever is done under the new name must not reach the old form's data.
    if (saved && m_pathName != oldPath)
        m_qnDoc.CloseDatabase();
    return saved;
}

void CQuorinDoc::OnCloseDocument()
{
    if (m_window) {
        const FrameSize size = m_window->GetFrameSize();
        ByteArray bytes;
        AppendInt32(bytes, size.width);
        AppendInt32(bytes, size.height);
        SetViewSetting(FRAME_SIZE_SETTING, bytes);
    }
    const std::string viewsPath = m_qnDoc.GetCompanionPath(PATH_VIEWS);
    if (!viewsPath.empty()) {
        try {
            SaveObjectToFile(viewsPath, m_viewSettings, true);
        } catch (const CException& e) {
            ReportException(e, true);
        }
    }
    m_qnDoc.m_recordSet.Close();
    m_qnDoc.m_database.Close();
}

std::string CQuorinDoc::RunReports(const std::string& path, std::span<const CVariant> groups,
                                   std::span<const CVariant> questions)
{
    try {
        const std::vector<long> groupIds = ToIds(groups);
        const std::vector<long> questionIds = ToIds(questions);
        return GetEngineHost().WriteReport(m_qnDoc, path, groupIds, questionIds);
    } catch (...) {
        return "Some kind of error occured.";
    }
}

void CQuorinDoc::SetPathName(const std::string& path)
{
    m_pathName = path;
    const std::size_t slash = path.rfind('/');
    SetTitle(slash == std::string::npos ? path : path.substr(slash + 1));
}

void CQuorinDoc::SetTitle(const std::string& title)
{
    m_title = title;
    if (m_window)
        m_window->SetTitle(title);
}

bool CQuorinDoc::SwitchPane(int index)
{
    if (!m_window)
        return false;
    EngineHost& host = GetEngineHost();
    if (index == PANE_SETTINGS) {
        host.EditSettings(this, -1);
        return true;
    }
    // After the settings branch: the sheet is the operator's to work in, not a wait.
    const CWaitCursor wait;
    if (index == PANE_REPORTS) {
        // The report shows the form as the editor shows it now, not as it was last stored.
        m_window->StoreEditor();
        try {
            std::string path = m_qnDoc.m_prefs.m_localReportLocation;
            if (path.empty())
                path = MakeTempFileName({}, "htm");
            host.WriteReport(m_qnDoc, path, {}, {});
            host.ShellOpen(path);
        } catch (const CException& e) {
            ReportException(e, true);
        }
        return true;
    }
    m_window->ShowPane(index);
    m_window->SetTitle(m_title);
    return true;
}

bool CQuorinDoc::CheckColumnNames()
{
    CQNQuestion* question = nullptr;
    while (NextQuestion(question, m_qnDoc.m_formInfo.FirstTarget())) {
        if (question->m_bDefaultName)
            continue;
        const long number = question->m_number + 1;
        const std::string& name = question->m_customName;
        std::string error;
        if (name.empty()) {
            error = Sprintf("Question %ld has an empty column name, the document will not be locked.", number);
        } else if (std::any_of(name.begin(), name.end(),
                               [](char c) { return IsForbiddenInName(static_cast<unsigned char>(c)); })) {
            error = Sprintf("The column name '%s' of question %ld holds a character that is not allowed (brackets, "
                            "quotes, <, >, & or a control character), the document will not be locked.",
                            name, number);
        } else if (const std::string fixed = KeptFixedColumn(*question); !fixed.empty()) {
            error = Sprintf("The column name '%s' of question %ld is the name of the column %s, which holds the "
                            "recipient's address or the record's bookkeeping: give the question another column "
                            "name, the document will not be locked.",
                            name, number, fixed);
        } else {
            std::size_t longest = name.size();
            for (CQNTarget* target = question->m_next; target && target->GetType() == TARGET_RESPONSE;
                 target = target->m_next)
                longest = std::max(longest, target->GetName().size());
            if (longest > MAX_COLUMN_NAME)
                error = Sprintf("The column name '%s' of question %ld is too long: its columns may have at most %ld "
                                "characters, the document will not be locked.",
                                name, number, static_cast<long>(MAX_COLUMN_NAME));
        }
        if (!error.empty()) {
            m_qnDoc.ReportError(error);
            return false;
        }
    }
    if (const std::string error = SharedColumnError(m_qnDoc.m_formInfo); !error.empty()) {
        m_qnDoc.ReportError(error);
        return false;
    }
    return true;
}

bool CQuorinDoc::Lock()
{
    // The database is built from the form as the editor shows it now.
    if (m_window)
        m_window->StoreEditor();
    if (!CheckColumnNames())
        return false;
    const std::string path = m_qnDoc.GetCompanionPath(PATH_DATABASE);
    std::string error = path.empty() ? std::string("You must first save the document before creating a database.")
                                     : FormNameError(m_qnDoc.GetFormName(), m_pathName);
    if (error.empty() && !m_qnDoc.CloseDatabase())
        error = "Unable to close current database, the document will not be locked.";
    else if (error.empty() && !m_qnDoc.CreateDatabase(path))
        error = "Unable to create database, the document will not be locked.";
    if (!error.empty()) {
        m_qnDoc.ReportError(error);
        return false;
    }
    SetModifiedFlag();
    m_qnDoc.m_bLocked = true;
    // A form whose file still says unlocked must not be processed as locked.
    if (!DoFileSave()) {
        m_qnDoc.m_bLocked = false;
        return false;
    }
    return true;
}

void CQuorinDoc::OnLock()
{
    if (m_qnDoc.m_bLocked) {
        if (NotifyUser("The form is currently locked, do you wish to unlock the document?.",
                       MB_YESNO | MB_ICONQUESTION | MB_HELP, COMMAND_LOCK) != IDYES)
            return;
        m_qnDoc.m_bLocked = false;
        SetModifiedFlag();
        DoFileSave();
    } else {
        Lock();
    }
    UpdateLockIcon();
    SwitchPane(PANE_EDIT);
}

std::string CQuorinDoc::GetLockCommandText() const
{
    return m_qnDoc.m_bLocked ? "Unlock Document" : "Lock Document";
}

void CQuorinDoc::UpdateLockIcon()
{
    if (m_window)
        m_window->SetLockIcon(m_qnDoc.m_bLocked);
}

bool CQuorinDoc::SetViewSetting(const std::string& name, const ByteArray& bytes)
{
    auto setting = std::make_unique<CViewSettings>(name, bytes);
    const int index = m_viewSettings.IndexOf(name);
    if (index >= 0)
        m_viewSettings.SetAtGrow(index, setting.release());
    else
        m_viewSettings.Add(std::move(setting));
    return true;
}

bool CQuorinDoc::CanImport() const
{
    return !m_qnDoc.GetCompanionPath(PATH_DATABASE).empty();
}
