#pragma once
// The definition tables of a form's Data table as the engine declares them: the 21 fixed columns and the
// indexes, and a second version with one response column more, for the schema helpers' tests.

#include "foundation/dao_schema.h"

#include <iterator>
#include <vector>

inline const DaoFieldDef DATA_FIELDS[] = {
    {"e_Id", DAO_LONG, 0, DAO_AUTO_INCREMENT, 0, true},
    {"e_Action", DAO_LONG},
    {"e_ErrNo", DAO_LONG},
    {"e_ActionDone", DAO_BOOLEAN, 0, 0, 0, true},
    {"e_DataGood", DAO_BOOLEAN, 0, 0, 0, true},
    {"e_Preview", DAO_BOOLEAN, 0, 0, 0, true},
    {"e_WWW", DAO_BOOLEAN, 0, 0, 0, true},
    {"e_New", DAO_BOOLEAN, 0, 0, 0, true},
    {"e_RspWdMatch", DAO_DOUBLE},
    {"e_Dt", DAO_DATE},
    {"e_Addr", DAO_TEXT, 120},
    {"e_Subject", DAO_TEXT, 80},
    {"e_Name", DAO_TEXT, 40},
    {"e_CntRem", DAO_LONG},
    {"e_CntVerify", DAO_LONG},
    {"e_CntRecv", DAO_LONG},
    {"e_CntSent", DAO_LONG},
    {"e_Misc", DAO_MEMO},
    {"e_User", DAO_TEXT, 20},
    {"e_Datamap", DAO_LONG_BINARY},
    {"e_Message", DAO_MEMO},
    {""},
};

// The same with one response column more, as a form that gained a question. Ends with an empty row too.
inline const DaoFieldDef* DataFieldsWithAnswer()
{
    static const std::vector<DaoFieldDef> fields = [] {
        std::vector<DaoFieldDef> all(std::begin(DATA_FIELDS), std::end(DATA_FIELDS) - 1);
        all.push_back({"Q1", DAO_BOOLEAN});
        all.push_back({""});
        return all;
    }();
    return fields.data();
}

inline const DaoIndexDef DATA_INDEXES[] = {
    {"e_Action", "e_Action"},
    {"e_DataGood", "e_DataGood"},
    {"e_ActionDone", "e_ActionDone"},
    {"e_Addr", "e_Addr"},
    {"e_Id", "e_Id"},
    {"e_Dt", "e_Dt"},
    {"e_ErrNo", "e_ErrNo"},
    {""},
};
