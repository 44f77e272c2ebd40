/*
 * Turns short field descriptions into a stored table with seven ascending indexes of one column
 * each. Tests compare column positions, declared types and the number of indexes with what is
 * built here, so a change to the lists changes their expected results.
 */
#pragma once
// A table shaped like a form's Data table, for the database engine's tests: the 21 fixed columns, two response
// columns (a nullable Yes/No and a text) and the usual indexes.

#include "platform/database/dao_database.h"
#include "platform/database/dao_table_def.h"

#include <string>
#include <vector>

inline CDaoFieldInfo Field(const char* name, std::int16_t type, std::int32_t size = 0, bool required = false,
                           std::int32_t attributes = 0)
{
    CDaoFieldInfo field;
    field.m_strName = name;
    field.m_nType = type;
    field.m_lSize = size;
    field.m_bRequired = required;
    field.m_lAttributes = attributes;
    return field;
}

// The order here is the column order in the table. e_Id numbers itself, and a required Yes/No
// column that a new row leaves unset is stored as 0, whereas the nullable Q1 stays Null.
inline std::vector<CDaoFieldInfo> DataFields()
{
    return {
        Field("e_Id", DAO_LONG, 4, true, DAO_AUTO_INCREMENT),
        Field("e_Action", DAO_LONG, 4),
        Field("e_ErrNo", DAO_LONG, 4),
        Field("e_ActionDone", DAO_BOOLEAN, 1, true),
        Field("e_DataGood", DAO_BOOLEAN, 1, true),
        Field("e_Preview", DAO_BOOLEAN, 1, true),
        Field("e_WWW", DAO_BOOLEAN, 1, true),
        Field("e_New", DAO_BOOLEAN, 1, true),
        Field("e_RspWdMatch", DAO_DOUBLE, 8),
        Field("e_Dt", DAO_DATE, 8),
        Field("e_Addr", DAO_TEXT, 120),
        Field("e_Subject", DAO_TEXT, 80),
        Field("e_Name", DAO_TEXT, 40),
        Field("e_CntRem", DAO_LONG, 4),
        Field("e_CntVerify", DAO_LONG, 4),
        Field("e_CntRecv", DAO_LONG, 4),
        Field("e_CntSent", DAO_LONG, 4),
        Field("e_Misc", DAO_MEMO),
        Field("e_User", DAO_TEXT, 20),
        Field("e_Datamap", DAO_LONG_BINARY),
        Field("e_Message", DAO_MEMO),
        Field("Q1", DAO_BOOLEAN, 1),
        Field("Q2", DAO_MEMO),
        Field("Q3", DAO_LONG, 4),
    };
}

inline void CreateDataTable(CDaoDatabase& database, const std::string& name = "Data")
{
    CDaoTableDef table(&database);
    table.Create(name);
    for (const CDaoFieldInfo& field : DataFields())
        table.CreateField(field);
    // The indexes come after Append and so are added to a table that the database already holds.
    table.Append();
    for (const char* column : {"e_Action", "e_DataGood", "e_ActionDone", "e_Addr", "e_Id", "e_Dt", "e_ErrNo"}) {
        CDaoIndexInfo index;
        index.m_strName = column;
        // False means ascending. The index bears its column's name, which is how the tests look it
        // up.
        index.m_fields.push_back({column, false});
        table.CreateIndex(index);
    }
}
