#include "reports/report_index.h"

#include "platform/core/exceptions.h"
#include "platform/database/dao_table_def.h"

#include <string>
#include <vector>

void KeepReportIndex(CDaoDatabase& database)
{
    try {
        CDaoTableDef data(&database);
        data.Open("Data");
        std::vector<std::string> columns;
        for (int i = 0; i < data.GetFieldCount(); ++i) {
            const CDaoFieldInfo field = data.GetFieldInfo(i);
            if (field.m_nType != DAO_MEMO && field.m_nType != DAO_LONG_BINARY)
                columns.push_back(field.m_strName);
        }
        data.Close();
        database.KeepCoveringIndex("Data", columns);
    } catch (const CException&) {
        // Only the speed of the count depends on it.
    }
}
