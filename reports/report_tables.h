#pragma once
// Record sets of the three tables that describe a form for its reports: Groups (named filters on Data with
// their cached tallies), Questions and Responses. The report also keeps rows of Groups and Responses as plain
// copies in memory, made with CopyFields.

#include "foundation/ks_array.h"
#include "platform/core/date_time.h"
#include "platform/database/dao_recordset.h"
#include "reports/rep_tally.h"

#include <string>

class CREPGroupRs : public CDaoRecordset
{
public:
    explicit CREPGroupRs(CDaoDatabase* database = nullptr);

    // Copies the bound values of another record, not its tallies.
    void CopyFields(const CREPGroupRs& other);
    // Sets [Total] to 0 and empties the tally list.
    void ClearTallies();
    // Stores the tally list into [Tally] of the current row, which must be in edit or add mode; the caller
    // updates it. A list whose counts do not fit the image stores Null instead, so that the group is counted
    // anew next time, and gives false.
    bool SaveTallies();
    // Fills the list (the record's own when null) from [Tally] of the current row; false for a Null or empty
    // column or a damaged image, which is shown only when report is set.
    bool LoadTallies(CKSArray<CREPTally>* tallies = nullptr, bool report = true);

    long m_id = 0;
    std::string m_text;
    std::string m_sql;
    CDateTime m_dt;
    long m_total = 0;
    CKSArray<CREPTally> m_tallies;
};

class CREPQuestionRs : public CDaoRecordset
{
public:
    explicit CREPQuestionRs(CDaoDatabase* database = nullptr);

    long m_id = 0;
    std::string m_name;
    std::string m_text;
    long m_type = 0;
    long m_responseCount = 0;
    long m_themeId = 0;
};

class CREPResponseRs : public CDaoRecordset
{
public:
    explicit CREPResponseRs(CDaoDatabase* database = nullptr);

    // Copies the bound values and the upper bound.
    void CopyFields(const CREPResponseRs& other);

    long m_id = 0;
    long m_questionId = 0;
    long m_responseNo = 0;
    std::string m_text;
    std::string m_dataName;
    long m_value = 0;
    // Not stored: the end of a numeric question's value range, which starts at m_value.
    long m_upperBound = 0;
    long m_valence = 0;
};
