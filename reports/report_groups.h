#pragma once
// The report's groups and questions. Each group caches one tally per question in its Tally column and counts
// again only when the rows it selects have changed since (more or fewer rows, a row stored at or after the
// last count, or no readable cache).

#include "reports/report_run.h"

#include <cstdint>
#include <optional>
#include <vector>

// Brings the current row of a table-type record set on Groups up to date: when its cache is stale, counts
// every question of the run into tallies, stores them and gives true. Throws on failure.
bool TallyReportGroup(CReportRun& run, CREPGroupRs& group, CKSArray<CREPTally>& tallies);
// Fills run.groups with the selected groups (every group when there is no selection), each up to date.
void LoadReportGroups(CReportRun& run, const std::optional<std::vector<long>>& groupIds);
// Fills run.questions with every question by id; false when the index of Questions cannot be set.
bool LoadReportQuestions(CReportRun& run);
