#pragma once
// The rows of the tables that describe a form for its reports: Groups (report groups with their cached
// tallies), Questions and Responses. The report code also keeps group and response rows as plain copies.
// A group's cached tallies are the image of a list of tally objects, which the reports define; the list
// here holds them as serial objects.

#include "foundation/ks_array.h"
#include "platform/core/date_time.h"
#include "platform/database/dao_recordset.h"

#include <string>

class CREPGroupRs : public CDaoRecordset
{
public:
    explicit CREPGroupRs(CDaoDatabase* database = nullptr);

    // Stores the group's own tally list into [Tally] of the current row, which must be in edit or add mode; the
    // caller updates. A failure is shown.
    bool SaveTallies();
    // Fills the list (the group's own when null) from [Tally] of the current row; false, and the list
    // unchanged, for a Null or empty column; false for a damaged image, which is shown.
    bool LoadTallies(CKSArray<CObject>* tallies = nullptr);

    long m_id = 0;
    std::string m_text;
    // The group's filter on Data.
    std::string m_sql;
    // When the tally was counted.
    CDateTime m_dt;
    long m_total = 0;
    ByteArray m_tallyImage;
    CKSArray<CObject> m_tallies;
};

// Drops the cached tallies of every group, so that the next report counts afresh: for changes to answers that
// leave the rows' dates as they were. Throws the database's exceptions.
void ClearGroupTallies(CDaoDatabase& database);

class CREPQuestionRs : public CDaoRecordset
{
public:
    explicit CREPQuestionRs(CDaoDatabase* database = nullptr);

    long m_id = 0;
    std::string m_name;
    std::string m_text;
    // A QuestionType.
    long m_type = 0;
    long m_responseCount = 0;
    long m_themeId = 0;
};

class CREPResponseRs : public CDaoRecordset
{
public:
    explicit CREPResponseRs(CDaoDatabase* database = nullptr);

    long m_id = 0;
    long m_questionId = 0;
    long m_responseNo = 0;
    std::string m_text;
    // The response's Data column.
    std::string m_dataName;
    long m_value = 0;
    long m_valence = 0;
};
