#include "engine/document/qn_doc.h"

#include "foundation/errors.h"
#include "foundation/variant_text.h"
#include "platform/core/format.h"

#include <optional>

namespace {

constexpr long SEND_ACTIONS_ABOVE = 2000;
constexpr long SEND_ACTIONS_BELOW = 2005;
constexpr long PARSE_ACTIONS_FROM = 3000;
constexpr long PARSE_ACTIONS_BELOW = 3003;

struct Query
{
    std::string name;
    std::string filter;
    int openType;
};

std::optional<Query> MakeQuery(CQNDoc& document, int query)
{
    switch (query) {
    case QUERY_APPEND:
        return Query{"Append", "[data]", DAO_OPEN_TABLE};
    case QUERY_ALL:
        return Query{"All", "", DAO_OPEN_DYNASET};
    case QUERY_DONE:
        return Query{"Done", "e_datagood", DAO_OPEN_DYNASET};
    case QUERY_NOT_DONE:
        return Query{"Not Done", "(not e_datagood)", DAO_OPEN_DYNASET};
    case QUERY_ERRORS:
        return Query{"Errors", "(e_errno>0)", DAO_OPEN_DYNASET};
    case QUERY_PARSE:
        return Query{"Parse",
                     Sprintf("((e_ErrNo=0 OR e_ErrNo IS NULL) AND NOT e_ActionDone AND e_Action>=%ld AND e_Action<%ld)",
                             PARSE_ACTIONS_FROM, PARSE_ACTIONS_BELOW),
                     DAO_OPEN_DYNASET};
    case QUERY_PENDING:
        return Query{"Pending", "(not e_actiondone)", DAO_OPEN_DYNASET};
    case QUERY_SEND:
        // A row dated in the current second is due: a verification queued by this cycle's receive step goes
        // out in this cycle's send step. A row that the mail server put off for now is due as well.
        return Query{"Send",
                     Sprintf("((e_ErrNo=0 OR e_ErrNo=%ld OR e_ErrNo IS NULL) AND NOT e_ActionDone AND e_Action>%ld AND "
                             "e_Action<%ld AND (( e_dt<=#%s#) OR (e_dt IS NULL) OR isempty(e_dt)))",
                             static_cast<long>(ERRNO_DEFERRED), SEND_ACTIONS_ABOVE, SEND_ACTIONS_BELOW,
                             FormatTimestamp(CDateTime::Now())),
                     DAO_OPEN_DYNASET};
    case QUERY_REMINDER: {
        const auto& reminder = document.Settings<CPrefsReminder>(PREFS_REMINDER);
        if (reminder.m_interval == 0)
            return Query{"Reminder", "(e_datagood and not e_datagood)", DAO_OPEN_DYNASET};
        // A sent reminder is due again after the interval, as a sent initial request is, until the maximum
        // number of reminders has gone out. "not e_datagood" already holds for a Null; alone, it lets the
        // database seek the few rows without good data instead of walking every row without an error.
        const CDateTime due = CDateTime::Now().AddSeconds(-static_cast<double>(reminder.m_interval));
        return Query{"Reminder",
                     Sprintf("(not e_datagood) AND (e_ErrNo=0 OR isnull(e_ErrNo)) AND ( "
                             "(e_ActionDone AND (e_Action=%ld OR e_Action=%ld) AND ((e_dt)<#%s#)) OR ( ((not "
                             "e_ActionDone) OR isnull(e_actiondone))  AND e_Action=%ld)) AND (e_CntRem<%ld OR "
                             "isnull(e_CntRem))",
                             static_cast<long>(ACTION_INITIAL), static_cast<long>(ACTION_REMINDER),
                             FormatTimestamp(due), static_cast<long>(ACTION_REMINDER),
                             static_cast<long>(reminder.m_maxReminders)),
                     DAO_OPEN_DYNASET};
    }
    case QUERY_MAX_REMINDERS: {
        const auto& reminder = document.Settings<CPrefsReminder>(PREFS_REMINDER);
        return Query{"Maximum Reminders",
                     Sprintf("((not e_datagood) and (e_cntrem>=%ld))", static_cast<long>(reminder.m_maxReminders)),
                     DAO_OPEN_DYNASET};
    }
    default:
        return std::nullopt;
    }
}

} // namespace

bool CQNDoc::OpenQuery(CQNDataSet* recordset, int query, std::string* name, std::string* filter)
{
    try {
        if (recordset)
            recordset->m_strFilter.clear();
        OpenDatabase(GetCompanionPath(PATH_DATABASE));
        const std::optional<Query> chosen = MakeQuery(*this, query);
        if (!chosen) {
            ReportError(Sprintf("Unable to open specified query (%ld)", static_cast<long>(query)));
            return false;
        }
        if (filter)
            *filter = chosen->filter;
        if (name)
            *name = chosen->name;
        if (!recordset)
            return true;
        if (recordset->IsOpen())
            recordset->Close();
        recordset->m_pDatabase = &m_database;
        std::string sql = chosen->filter;
        if (chosen->openType == DAO_OPEN_DYNASET) {
            sql = "SELECT * FROM data ";
            if (!chosen->filter.empty())
                sql += " where " + chosen->filter;
        }
        recordset->Open(chosen->openType, sql);
        return true;
    } catch (const CException& e) {
        ReportException(e, true);
        return false;
    }
}
