#pragma once
// Form databases for the report's tests, from the schema's own tables but with questions and responses written
// by hand (so that a test can give valences and odd rows): Data with its fixed columns and one column per
// response, Groups with the default group, Questions and Responses.

#include "engine/database/data_schema.h"
#include "foundation/dao_schema.h"
#include "foundation/errors.h"
#include "platform/core/format.h"
#include "platform/database/dao_database.h"

#include <string>
#include <vector>

namespace report_test {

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
    std::vector<DaoFieldDef> data;
    for (const DataFieldDef& fixed : DATA_FIXED_FIELDS)
        data.push_back(fixed.field);
    for (const Column& column : columns)
        data.push_back(FieldDef(column));
    data.push_back(DaoFieldDef{});
    if (!DaoCreateTable(database, "Data", data.data(), DATA_INDEXES) ||
        !DaoCreateTable(database, "Groups", GROUPS_FIELDS, GROUPS_INDEXES) ||
        !DaoCreateTable(database, "Questions", QUESTIONS_FIELDS, QUESTIONS_INDEXES) ||
        !DaoCreateTable(database, "Responses", RESPONSES_FIELDS, RESPONSES_INDEXES))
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
