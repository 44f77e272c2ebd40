#pragma once
// What one report run reads and shares: the open database, every question of the form as its report object,
// the groups of the run with their tallies, and the number of text-answer pages started so far. A run builds
// a fresh one; nothing outlives it.

#include "foundation/ks_array.h"
#include "platform/database/dao_database.h"
#include "reports/report_question.h"
#include "reports/report_rows.h"

#include <cstdint>

struct CReportRun
{
    CDaoDatabase database;
    // Every question by Questions.ID; a question's position is also that of its tally in each group's list.
    // An entry is null for a question of an unknown type, and the lists end there.
    CKSArray<CHTMLRepQuestion> questions;
    CKSArray<CReportGroup> groups;
    std::int32_t pageCounter = 0;

    // The group copy at that index, or null outside the list.
    const CReportGroup* GetReportGroup(int index) const { return groups.GetAt(index); }
};
