#pragma once
// Form databases for the report's tests, built the way a locked form's database is laid out: Data with its
// fixed columns and one column per response, Groups with the default group, Questions and Responses.

#include "foundation/dao_schema.h"
#include "foundation/errors.h"
#include "platform/core/format.h"
#include "platform/database/dao_database.h"

#include <string>
#include <vector>

namespace report_test {

inline const DaoFieldDef FIXED_COLUMNS[] = {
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
};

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

inline const DaoFieldDef GROUP_FIELDS[] = {
    {"ID", DAO_LONG, 0, DAO_AUTO_INCREMENT, 0, true},
    {"Text", DAO_MEMO},
    {"SQL", DAO_MEMO},
    {"Dt", DAO_DATE},
    {"Total", DAO_LONG},
    {"Tally", DAO_LONG_BINARY},
    {""},
};
inline const DaoIndexDef ID_INDEX[] = {{"ID", "ID"}, {""}};

inline const DaoFieldDef QUESTION_FIELDS[] = {
    {"ID", DAO_LONG, 0, DAO_AUTO_INCREMENT, 0, true},
    {"Name", DAO_TEXT, 32},
    {"Text", DAO_MEMO},
    {"Type", DAO_LONG},
    {"ThemeID", DAO_LONG},
    {"ResponseCount", DAO_LONG},
    {""},
};

inline const DaoFieldDef RESPONSE_FIELDS[] = {
    {"ID", DAO_LONG, 0, DAO_AUTO_INCREMENT, 0, true},
    {"QuestionID", DAO_LONG},
    {"ResponseNo", DAO_LONG},
    {"Text", DAO_MEMO},
    {"DataName", DAO_TEXT, 32},
    {"Value", DAO_LONG},
    {"Valence", DAO_LONG},
    {""},
};
inline const DaoIndexDef RESPONSE_INDEXES[] = {{"ID", "ID"}, {"QuestionID", "QuestionID"}, {""}};

struct Response
{
    std::string text;
    std::string column;
    long value;
    // "Null" when the response has no valence.
    std::string valence = "Null";
};

struct Question
{
    std::string name;
    std::string text;
    long type;
    std::vector<Response> responses;
};

// A Data column of a response.
struct Column
{
    std::string name;
    std::int16_t type;
    std::int32_t size = 0;
};

inline DaoFieldDef FieldDef(const Column& column)
{
    DaoFieldDef field{};
    std::snprintf(field.m_name, sizeof field.m_name, "%s", column.name.c_str());
    field.m_type = column.type;
    field.m_size = column.size;
    return field;
}

// Creates the database at path; the default group "Total" is the only group.
inline void CreateFormDatabase(const std::string& path, const std::vector<Question>& questions,
                               const std::vector<Column>& columns)
{
    CDaoDatabase database;
    database.Create(path);
    std::vector<DaoFieldDef> data(std::begin(FIXED_COLUMNS), std::end(FIXED_COLUMNS));
    for (const Column& column : columns)
        data.push_back(FieldDef(column));
    data.push_back(DaoFieldDef{});
    if (!DaoCreateTable(database, "Data", data.data(), DATA_INDEXES) ||
        !DaoCreateTable(database, "Groups", GROUP_FIELDS, ID_INDEX) ||
        !DaoCreateTable(database, "Questions", QUESTION_FIELDS, ID_INDEX) ||
        !DaoCreateTable(database, "Responses", RESPONSE_FIELDS, RESPONSE_INDEXES))
        throw CKSException("the form's tables could not be made");
    database.Execute("INSERT INTO Groups (Text, SQL) VALUES ('Total', 'e_datagood')");
    long questionId = 0;
    for (const Question& question : questions) {
        ++questionId;
        database.Execute(
            Sprintf("INSERT INTO Questions (Name, Text, Type, ResponseCount) VALUES ('%s', '%s', %ld, %ld)",
                    question.name, question.text, question.type, question.responses.size()));
        long number = 0;
        for (const Response& response : question.responses)
            database.Execute(Sprintf("INSERT INTO Responses (QuestionID, ResponseNo, Text, DataName, Value, Valence) "
                                     "VALUES (%ld, %ld, '%s', '%s', %ld, %s)",
                                     questionId, ++number, response.text, response.column, response.value,
                                     response.valence));
    }
}

inline void AddGroup(const std::string& path, const std::string& text, const std::string& filter)
{
    CDaoDatabase database;
    database.Open(path);
    database.Execute(Sprintf("INSERT INTO Groups (Text, SQL) VALUES ('%s', \"%s\")", text, filter));
}

} // namespace report_test
