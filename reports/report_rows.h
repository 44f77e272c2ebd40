#pragma once
// The report's own copies of the rows of Groups and Responses that a run works with, and the storing and
// loading of a group's tallies in its Tally column. A stored list whose counts do not fit the column's image
// is not stored, so that its group is counted anew each time.

#include "engine/database/report_sets.h"
#include "foundation/ks_array.h"
#include "platform/core/date_time.h"
#include "reports/rep_tally.h"

#include <string>

// A group of the run, with its tally of every question.
struct CReportGroup
{
    long m_id = 0;
    std::string m_text;
    std::string m_sql;
    CDateTime m_dt;
    long m_total = 0;
    CKSArray<CREPTally> m_tallies;

    void CopyFields(const CREPGroupRs& row);
};

// A response of a question; a numeric question's responses are value ranges from m_value to m_upperBound.
struct CReportResponse
{
    long m_id = 0;
    long m_questionId = 0;
    long m_responseNo = 0;
    std::string m_text;
    std::string m_dataName;
    long m_value = 0;
    long m_upperBound = 0;
    long m_valence = 0;

    void CopyFields(const CREPResponseRs& row);
};

// Stores the tallies into [Tally] of the current row, which must be in edit mode; false, with Null stored,
// when a count does not fit the image.
bool SaveGroupTallies(CREPGroupRs& row, CKSArray<CREPTally>& tallies);
// Fills the list from [Tally] of the current row; false, quietly, for a Null, empty or unreadable column.
bool LoadGroupTallies(const CREPGroupRs& row, CKSArray<CREPTally>& tallies);
