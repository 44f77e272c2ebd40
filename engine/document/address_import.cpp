// The imports that add recipients to a form's Data table as initial requests.

#include "engine/document/engine_host.h"
#include "engine/document/quorin_doc.h"
#include "foundation/dao_records.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "mail/mail_service.h"
#include "platform/core/format.h"

#include <vector>

namespace {

// A line is read in pieces of at most this many characters; each piece counts as a line.
constexpr std::size_t LINE_PIECE = 299;
constexpr const char* TEXT_FILE_FILTER = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";

// The lines of the file as a line reader with a fixed buffer sees them.
std::vector<std::string> SplitLines(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::uint8_t byte : bytes) {
        line.push_back(static_cast<char>(byte));
        if (byte == '\n' || line.size() == LINE_PIECE) {
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

// The address runs from the line's start to its first blank, control character or byte from 0x80 on.
std::string AddressOf(const std::string& line)
{
    std::size_t end = 0;
    while (end < line.size() && static_cast<signed char>(line[end]) >= '!')
        ++end;
    return line.substr(0, end);
}

struct ImportCounts
{
    long imported = 0;
    long duplicates = 0;
    long tooLong = 0;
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

// The user's date and time format.
std::string LocalDateTime(const CDateTime& time)
{
    return time.Format("%m/%d/%Y %I:%M:%S %p");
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
    CDaoDatabase& database = m_qnDoc.m_database;
    ImportCounts counts;
    try {
        if (!DaoSetCurrentIndex(records, "e_addr", true))
            return;
        const std::vector<std::string> lines = SplitLines(bytes);
        if (progress)
            progress->PushStatus("Importing addresses", PANE_MESSAGE | PANE_PROGRESS, static_cast<long>(lines.size()));
        database.BeginTrans();
        long lineNumber = 0;
        for (const std::string& line : lines) {
            if (progress)
                progress->SetPos(++lineNumber);
            const std::string address = AddressOf(line);
            if (address.empty())
                continue;
            if (records.Seek("=", CVariant(address)))
                ++counts.duplicates;
            else if (AddRecipient(records, address, importTime))
                ++counts.imported;
            else
                ++counts.tooLong;
        }
        if (progress)
            progress->PopStatus();
        progress = nullptr;
        if (!KeepGoodAddresses(counts)) {
            database.Rollback();
            return;
        }
        database.CommitTrans();
    } catch (const CException& e) {
        if (progress)
            progress->PopStatus();
        try {
            database.Rollback();
        } catch (const CException&) {
        }
        ReportException(e, true);
        return;
    }
    NotifyUser(Sprintf("%ld addresses imported, %ld duplicates (not imported), %ld ignored.  All records are dated %s",
                       counts.imported, counts.duplicates, counts.tooLong, LocalDateTime(importTime)),
               MB_ICONINFORMATION | MB_HELP, COMMAND_IMPORT_TEXT_FILE);
}

namespace {

bool AddPickedAddresses(CQNDoc& document, const std::vector<std::string>& addresses, const CDateTime& importTime,
                        ImportCounts& counts)
{
    CQNDataSet records;
    if (!document.OpenQuery(&records, QUERY_APPEND))
        return false;
    CDaoDatabase& database = document.m_database;
    database.BeginTrans();
    try {
        for (const std::string& address : addresses) {
            if (AddRecipient(records, address, importTime))
                ++counts.imported;
            else
                ++counts.tooLong;
        }
        if (!KeepGoodAddresses(counts)) {
            database.Rollback();
            return false;
        }
        database.CommitTrans();
        return true;
    } catch (const CException&) {
        database.Rollback();
        throw;
    }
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
                           counts.tooLong, LocalDateTime(importTime)),
                   MB_ICONINFORMATION);
    } catch (const CException& e) {
        ReportException(e, true);
    }
}
