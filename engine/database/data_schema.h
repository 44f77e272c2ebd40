#pragma once
// The tables of a form's database as static definition tables: Data's fixed columns with what the record
// views and the grid show of them, its indexes, and the three tables that describe the form and its report
// groups. Each table ends with a row whose name is empty.

#include "foundation/dao_schema.h"

#include <cstdint>
#include <string_view>

// How the data views group Data's columns; response columns get groups from 7 on.
enum ColumnGroup : std::int32_t
{
    GROUP_STATUS = 0,
    GROUP_STATE = 1,
    GROUP_EMAIL = 2,
    GROUP_COUNTS = 3,
    GROUP_USER = 4,
    GROUP_HIDDEN = 5,
};

// One fixed column of Data.
struct DataFieldDef
{
    DaoFieldDef field;
    ColumnGroup group;
    // The column's default width in pixels.
    std::int32_t width;
    const char* title;
    const char* description;
};

// Data's fixed columns come first in every Data table, in this order.
constexpr int DATA_FIXED_COLUMNS = 21;
extern const DataFieldDef DATA_FIXED_FIELDS[DATA_FIXED_COLUMNS];

// The fixed column that a name means as the database resolves it (blanks, brackets, letter case); null for
// a name of no fixed column.
const DataFieldDef* FindFixedDataField(std::string_view name);
// True for a fixed column that keeps the row's bookkeeping, which no answer may write: every fixed column
// except e_Addr, e_Name, e_Subject, e_Misc and e_User, which hold the recipient's and the respondent's values.
bool IsBookkeepingColumn(std::string_view name);
// True for e_Addr and e_Name, which say whose row it is: a reply never replaces them in a row that has an address.
bool IsRecipientColumn(std::string_view name);
extern const DaoIndexDef DATA_INDEXES[];

extern const DaoFieldDef GROUPS_FIELDS[];
extern const DaoIndexDef GROUPS_INDEXES[];
extern const DaoFieldDef QUESTIONS_FIELDS[];
extern const DaoIndexDef QUESTIONS_INDEXES[];
extern const DaoFieldDef RESPONSES_FIELDS[];
extern const DaoIndexDef RESPONSES_INDEXES[];
