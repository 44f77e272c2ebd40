#include "reports/report_index.h"

#include "platform/core/ascii_case.h"
#include "platform/core/exceptions.h"
#include "platform/database/dao_table_def.h"

#include <string>
#include <vector>

namespace {

constexpr const char* DEFAULT_FILTER_COLUMN = "e_DataGood";

} // namespace

void KeepReportIndex(CDaoDatabase& database)
{
    try {
        CDaoTableDef data(&database);
        data.Open("Data");
        // The record id first keeps the index in the table's order, which makes it quick to build. Then the
        // default group's filter and the answers, which the counts read; the other short columns after them
        // for the filters of other groups.
        std::string id;
        std::vector<std::string> answers;
        std::vector<std::string> others;
        for (int i = 0; i < data.GetFieldCount(); ++i) {
            const CDaoFieldInfo field = data.GetFieldInfo(i);
            if (field.m_lAttributes & DAO_AUTO_INCREMENT)
                id = field.m_strName;
            if (field.m_nType == DAO_MEMO || field.m_nType == DAO_LONG_BINARY ||
                (field.m_lAttributes & DAO_AUTO_INCREMENT) || EqualIgnoringCase(field.m_strName, DEFAULT_FILTER_COLUMN))
                continue;
            (field.m_strName.starts_with("e_") ? others : answers).push_back(field.m_strName);
        }
        data.Close();
        std::vector<std::string> columns;
        if (!id.empty())
            columns.push_back(id);
        columns.push_back(DEFAULT_FILTER_COLUMN);
        columns.insert(columns.end(), answers.begin(), answers.end());
        columns.insert(columns.end(), others.begin(), others.end());
        database.KeepCoveringIndex("Data", columns);
    } catch (const CException&) {
        // Only the speed of the count depends on it.
    }
}
