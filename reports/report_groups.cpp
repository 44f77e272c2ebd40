/*
 * Loads the questions and groups of a report into a run, recounting a group when its cached
 * tallies no longer match the data. LoadReportGroups passes each group to TallyReportGroup, which
 * either finds the cache current and returns false, or counts anew, saves and returns true.
 * Tallies are made in the order of run.questions, so the questions must be loaded before the
 * groups.
 */
#include "reports/report_groups.h"

#include "foundation/dao_records.h"
#include "foundation/errors.h"
#include "platform/core/format.h"
#include "reports/report_format.h"
#include "reports/report_index.h"

#include <utility>

namespace {

long QueryLong(CDaoDatabase& database, const std::string& sql)
{
    CDaoRecordset result(&database);
    OpenReportQuery(database, result, sql);
    long value = 0;
    DaoGetFieldLongByIndex(result, 0, value);
    return value;
}

CDateTime QueryLatest(CDaoDatabase& database, const std::string& filter)
{
    CDaoRecordset result(&database);
    OpenReportQuery(database, result, Sprintf("SELECT max(e_dt) FROM Data WHERE (%s)", filter));
    CVariant value;
    if (!DaoGetFieldValueByIndex(result, 0, value))
        return CDateTime::Invalid();
    // The maximum over no rows is Null and holds no date, so an empty group gets an invalid date
    // and is counted anew each time.
    if (const CDateTime* date = std::get_if<CDateTime>(&value.GetValue()))
        return *date;
    return CDateTime::Invalid();
}

bool IsCacheCurrent(CReportRun& run, CREPGroupRs& group, long count)
{
    // Deleting an older row leaves the latest date unchanged, but the number of rows gives it
    // away.
    if (count != group.m_total)
        return false;
    const CDateTime latest = QueryLatest(run.database, group.m_sql);
    // The comparison is strict: a row dated 10:00:00 in a group tallied at 10:00:00 may have come
    // after the count, so the group is counted again.
    if (!latest.IsValid() || group.IsFieldNull(&group.m_dt) || !group.m_dt.IsValid() || !(latest < group.m_dt))
        return false;
    // A cache that is missing or cannot be read promises counts it does not have.
    CKSArray<CREPTally> cached;
    return LoadGroupTallies(group, cached);
}

} // namespace

bool TallyReportGroup(CReportRun& run, CREPGroupRs& group, CKSArray<CREPTally>& tallies)
{
    const long count = QueryLong(run.database, Sprintf("SELECT COUNT(*) FROM DATA WHERE (%s)", group.m_sql));
    if (IsCacheCurrent(run, group, count))
        return false;
    KeepReportIndex(run.database);
    group.Edit();
    group.m_total = 0;
    group.m_tallies.SetSize(0);
    tallies.SetSize(0);
    // Taken before the counting starts, so a row changed meanwhile is not older than this date and
    // makes the next report count again.
    group.m_dt = CDateTime::Now();
    group.m_total = count;
    // A Null Total reads as 0, so a count of 0 would otherwise leave it Null.
    group.SetFieldNull(&group.m_total, false);
    CReportGroup counting;
    counting.CopyFields(group);
    for (int i = 0; const CHTMLRepQuestion* question = run.questions.GetAt(i); ++i) {
        std::unique_ptr<CREPTally> tally = question->Tally(run.database, counting);
        // Throwing here skips Update, so the stored group keeps its former date and total.
        if (!tally)
            ThrowKSException("Problem while tallying group '" + group.m_text + "'.");
        tallies.Add(std::move(tally));
    }
    // Saved between Edit and Update, so that the tallies are written together with their date and
    // total.
    SaveGroupTallies(group, tallies);
    group.Update();
    return true;
}

void LoadReportGroups(CReportRun& run, const std::optional<std::vector<long>>& groupIds)
{
    run.groups.SetSize(0);
    CREPGroupRs groups(&run.database);
    OpenReportTable(run.database, groups, "groups");
    if (!DaoSetCurrentIndex(groups, "id", false))
        ThrowKSException("Can't set index 'ID' while loading groups.");
    const auto take = [&run, &groups] {
        auto copy = std::make_unique<CReportGroup>();
        // Fresh counts are taken as they are, since counts too large for the cache were not stored.
        const bool counted = TallyReportGroup(run, groups, copy->m_tallies);
        // Copied after the tallying, so that the copy has the new total and date.
        copy->CopyFields(groups);
        if (!counted)
            LoadGroupTallies(groups, copy->m_tallies);
        run.groups.Add(std::move(copy));
    };
    // Groups are added in the order of the list; an id without a group is passed over, and an
    // empty list loads none.
    if (groupIds) {
        for (const long id : *groupIds)
            // Ids are 32-bit numbers, so one beyond them is the id of no group.
            if (std::in_range<std::int32_t>(id) && groups.Seek("=", CVariant(static_cast<std::int32_t>(id))))
                take();
        return;
    }
    for (; !groups.IsEOF(); groups.MoveNext())
        take();
}

bool LoadReportQuestions(CReportRun& run)
{
    run.questions.SetSize(0);
    CREPQuestionRs questions(&run.database);
    OpenReportTable(run.database, questions, "Questions");
    if (!DaoSetCurrentIndex(questions, "id", false))
        return false;
    // Each question is given its position in the array, starting at 0 and following the id index;
    // release hands the object over to the array.
    for (; !questions.IsEOF(); questions.MoveNext())
        run.questions.Add(CHTMLRepQuestion::Make(run.database, questions, run.questions.GetSize()).release());
    return true;
}
