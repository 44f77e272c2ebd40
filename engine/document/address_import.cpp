// The imports that add recipients to a form's Data table as initial requests.

#include "engine/document/engine_host.h"
#include "engine/document/quorin_doc.h"
#include "foundation/dao_records.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "mail/mail_service.h"
#include "platform/core/format.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr const char* TEXT_FILE_FILTER = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
// Editors put this mark before UTF-8 text; its bytes would make the first line look empty.
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

constexpr std::string_view UTF16LE_BYTE_ORDER_MARK = "\xFF\xFE";
constexpr std::string_view UTF16BE_BYTE_ORDER_MARK = "\xFE\xFF";

// Text saved as UTF-16 ("Unicode" in some editors) as UTF-8. Not as the program's code page: a letter that it
// lacks would become '?', and "??@example.cn" would pass for an address of plain letters.
std::string FromUtf16(std::string_view text, bool bigEndian)
{
    std::u16string units;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const auto first = static_cast<unsigned char>(text[i]);
        const auto second = static_cast<unsigned char>(text[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    std::string utf8;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | c >> 18);
            utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// The lines of the file, however long; a byte-order mark at its start is no part of the first line.
std::vector<std::string> SplitLines(const std::vector<std::uint8_t>& bytes)
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string decoded;
    if (text.starts_with(UTF8_BYTE_ORDER_MARK)) {
        text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
    } else if (text.starts_with(UTF16LE_BYTE_ORDER_MARK) || text.starts_with(UTF16BE_BYTE_ORDER_MARK)) {
        decoded = FromUtf16(text.substr(2), text.starts_with(UTF16BE_BYTE_ORDER_MARK));
        text = decoded;
    }
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

// The address runs from the line's start to its first blank or control character.
std::string AddressOf(const std::string& line)
{
    std::size_t end = 0;
    while (end < line.size() && static_cast<unsigned char>(line[end]) >= '!')
        ++end;
    return line.substr(0, end);
}

// A mail address is written in ASCII; one with other letters would be stored cut short or not at all.
bool IsAsciiAddress(std::string_view address)
{
    return std::all_of(address.begin(), address.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The transaction of one import: whatever ends the import before the commit takes all its rows back.
class CImportTransaction
{
public:
    explicit CImportTransaction(CDaoDatabase& database) : m_database(database) { m_database.BeginTrans(); }
    ~CImportTransaction()
    {
        if (m_bOpen) {
            try {
                m_database.Rollback();
            } catch (const CException&) {
                // The database reports its own failure; the rows were never committed.
            }
        }
    }
    CImportTransaction(const CImportTransaction&) = delete;
    CImportTransaction& operator=(const CImportTransaction&) = delete;

    void Commit()
    {
        m_database.CommitTrans();
        m_bOpen = false;
    }

private:
    CDaoDatabase& m_database;
    bool m_bOpen = true;
};

// The import's line on the status bar while it runs.
class CProgressScope
{
public:
    CProgressScope(Progress* progress, const std::string& message, long lines) : m_progress(progress)
    {
        if (m_progress) {
            m_progress->PushStatus(message, PANE_MESSAGE | PANE_PROGRESS, lines);
            m_progress->StartProgress(lines);
        }
    }
    ~CProgressScope()
    {
        if (m_progress)
            m_progress->PopStatus();
    }
    CProgressScope(const CProgressScope&) = delete;
    CProgressScope& operator=(const CProgressScope&) = delete;

private:
    Progress* m_progress;
    const CWaitCursor m_wait;
};

struct ImportCounts
{
    long imported = 0;
    long duplicates = 0;
    long tooLong = 0;
    // Lines whose address holds a byte from 0x80 on.
    long unreadable = 0;
};

// Adds one initial request; false when the address does not fit its column.
bool AddRecipient(CQNDataSet& records, const std::string& address, const CDateTime& importTime)
{
    records.AddNew();
    records.m_e_Action = ACTION_INITIAL;
    records.m_e_Dt = importTime;
    records.m_e_Addr = address;
    if (!DaoFitTextToField(records, "e_Addr", records.m_e_Addr)) {
        records.CancelUpdate();
        return false;
    }
    records.Update();
    return true;
}

// The operator gives the address that the index found: the rows that hold it and that only a web answer
// addressed become his, and may be mailed like any other.
void ClaimAddress(CQNDataSet& records, const std::string& address)
{
    for (; !records.IsEOF() && EqualNoCase(records.m_e_Addr, address); records.MoveNext()) {
        if (!records.m_e_WWW || !records.m_e_New)
            continue;
        records.Edit();
        records.m_e_New = false;
        records.SetFieldNull(&records.m_e_New, false);
        records.Update();
    }
}

// Adds the picked addresses, duplicates too, in one transaction; false when the operator drops them all.
bool AddPickedAddresses(CQNDoc& document, const std::vector<std::string>& addresses, const CDateTime& importTime,
                        ImportCounts& counts);

// Asks whether the good addresses go in when some were too long.
bool KeepGoodAddresses(const ImportCounts& counts)
{
    if (counts.tooLong == 0)
        return true;
    return NotifyUser(Sprintf("%ld addresses are too long too import.  Should the %ld good addresses be imported?",
                              counts.tooLong, counts.imported),
                      MB_YESNO | MB_ICONQUESTION | MB_HELP, COMMAND_IMPORT_TEXT_FILE) == IDYES;
}

} // namespace

void CQuorinDoc::OnImportSingle()
{
    GetEngineHost().QuickAdd(*this);
}

void CQuorinDoc::OnImportDatabase()
{
    GetEngineHost().FeatureNotComplete("Importing from databases.");
}

void CQuorinDoc::OnImportTextFile()
{
    const std::optional<std::string> path =
        GetEngineHost().AskOpenFile("Select file with email addresses", TEXT_FILE_FILTER);
    if (!path)
        return;
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(*path, false, bytes)) {
        NotifyUser("Can't open '" + *path + "'.");
        return;
    }
    const CDateTime importTime = CDateTime::Now();
    CQNDataSet records;
    if (!m_qnDoc.OpenQuery(&records, QUERY_APPEND))
        return;
    Progress* progress = m_window ? m_window->GetStatusBar() : nullptr;
    ImportCounts counts;
    try {
        if (!DaoSetCurrentIndex(records, "e_addr", true))
            return;
        const std::vector<std::string> lines = SplitLines(bytes);
        CImportTransaction transaction(m_qnDoc.m_database);
        {
            CProgressScope shown(progress, "Importing addresses", static_cast<long>(lines.size()));
            long lineNumber = 0;
            for (const std::string& line : lines) {
                if (progress)
                    progress->SetPos(++lineNumber);
                const std::string address = AddressOf(line);
                if (address.empty())
                    continue;
                if (!IsAsciiAddress(address))
                    ++counts.unreadable;
                else if (records.Seek("=", CVariant(address))) {
                    ++counts.duplicates;
                    ClaimAddress(records, address);
                } else if (AddRecipient(records, address, importTime))
                    ++counts.imported;
                else
                    ++counts.tooLong;
            }
        }
        if (!KeepGoodAddresses(counts))
            return;
        transaction.Commit();
    } catch (const CException& e) {
        ReportException(e, true);
        return;
    }
    NotifyUser(Sprintf("%ld addresses imported, %ld duplicates (not imported), %ld ignored.  All records are dated %s",
                       counts.imported, counts.duplicates, counts.tooLong + counts.unreadable,
                       importTime.FormatForUser()),
               MB_ICONINFORMATION | MB_HELP, COMMAND_IMPORT_TEXT_FILE);
}

namespace {

bool AddPickedAddresses(CQNDoc& document, const std::vector<std::string>& addresses, const CDateTime& importTime,
                        ImportCounts& counts)
{
    const CWaitCursor wait;
    CQNDataSet records;
    if (!document.OpenQuery(&records, QUERY_APPEND))
        return false;
    CImportTransaction transaction(document.m_database);
    for (const std::string& address : addresses) {
        if (AddRecipient(records, address, importTime))
            ++counts.imported;
        else
            ++counts.tooLong;
    }
    if (!KeepGoodAddresses(counts))
        return false;
    transaction.Commit();
    return true;
}

} // namespace

std::unique_ptr<CMailService> CQuorinDoc::CreateMailService()
{
    constexpr int DEFAULT_MAIL_PAGE = 0;
    constexpr int DOCUMENT_MAIL_PAGE = 1;
    auto create = [this] {
        return CreateMailServiceByName(m_qnDoc.Settings<CPrefsMail>(PREFS_MAIL).m_mail.m_mailSystem);
    };
    try {
        return create();
    } catch (const CException&) {
        // The operator gets one chance to name a transport that works.
        if (m_qnDoc.m_prefs.m_mail.m_bUseDefault)
            GetEngineHost().EditSettings(nullptr, DEFAULT_MAIL_PAGE);
        else
            GetEngineHost().EditSettings(this, DOCUMENT_MAIL_PAGE);
    }
    return create();
}

void CQuorinDoc::OnImportAddressBook()
{
    const CDateTime importTime = CDateTime::Now();
    try {
        std::unique_ptr<CMailService> service = CreateMailService();
        CMailSettings& settings = m_qnDoc.Settings<CPrefsMail>(PREFS_MAIL).m_mail;
        service->LogOn(m_window ? m_window->DialogParent() : nullptr, settings, false, false, 0);
        std::vector<std::string> addresses;
        service->GetAddressBook(addresses);
        if (addresses.empty()) {
            NotifyUser("No recipients were selected.");
            return;
        }
        ImportCounts counts;
        if (!AddPickedAddresses(m_qnDoc, addresses, importTime, counts))
            return;
        NotifyUser(Sprintf("%ld addresses imported,  %ld ignored.  All records are dated %s", counts.imported,
                           counts.tooLong, importTime.FormatForUser()),
                   MB_ICONINFORMATION);
    } catch (const CException& e) {
        ReportException(e, true);
    }
}
