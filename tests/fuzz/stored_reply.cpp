/*
 * Empties and refills the Data table before an input and checks it after one. ResetTable leaves
 * the standing row alone in it, and RequireStoredOnce then walks the rows and counts those that
 * hold the reply.
 */
#include "tests/fuzz/stored_reply.h"

#include "engine/database/data_set.h"
#include "engine/document/qn_doc.h"
#include "platform/core/format.h"
#include "tests/fuzz/fuzz_setting.h"

void ResetTable(CQNDoc& form)
{
    form.OpenDatabase(form.GetCompanionPath(PATH_DATABASE));
    form.m_database.Execute("DELETE FROM Data");
    form.m_database.Execute(
        Sprintf("INSERT INTO Data (e_Id, e_Addr, e_Message) VALUES (%d, 'ann@example.org', 'the request')",
                static_cast<int>(STANDING_ROW_ID)));
}

void RequireStoredOnce(CQNDoc& form, const std::string& body)
{
    CDataSet rows(&form.m_database);
    rows.Open(DAO_OPEN_DYNASET, "Data");
    int holding = 0;
    for (; !rows.IsEOF(); rows.MoveNext()) {
        // Every column of every row can be read back.
        for (int i = 0; i < rows.GetFieldCount(); ++i)
            rows.GetFieldValue(i);
        // Compares the whole text, so a shortened or altered reply does not count.
        holding += rows.m_e_Message == body ? 1 : 0;
    }
    Require(holding == 1, "a reply is stored whole in one row");
    // One row when the reply went into the standing row, two when it got its own.
    Require(rows.GetRecordCount() == 1 || rows.GetRecordCount() == 2, "a reply adds at most one row");
}
