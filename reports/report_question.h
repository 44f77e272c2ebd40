#pragma once
// One question of a form as its report shows it: the question's responses, how it is counted for a group
// into a CREPTally, its numbers and texts by statistic code, and the HTML of its section (with, for text
// questions, the pages that list the answers). The subclass follows the question's type.

#include "foundation/ks_array.h"
#include "platform/database/dao_database.h"
#include "reports/report_rows.h"

#include <cstdint>
#include <memory>
#include <string>

struct CReportRun;

// Statistic codes; a code of 0 or more is a response index.
enum ReportStat : std::int32_t
{
    REPSTAT_TOTAL = -100,
    REPSTAT_VALID = -99,
    REPSTAT_PCT_VALID = -98,
    REPSTAT_BLANK = -97,
    REPSTAT_VALID_BLANK = -96,
    REPSTAT_MEAN = -95,
    REPSTAT_PCT_FAV = -94,
    REPSTAT_PCT_NEUTRAL = -93,
    REPSTAT_PCT_UNFAV = -92,
    // Added to a response index: that response's count itself.
    REPSTAT_RAW_COUNT = 0x80000,
};

// The question types of a form.
enum ReportQuestionType : long
{
    QTYPE_MULTIPLE_CHOICE = 0,
    QTYPE_SINGLE_CHOICE = 1,
    QTYPE_TEXT = 2,
    QTYPE_MEMO = 3,
    QTYPE_YESNO = 4,
    QTYPE_FLOAT = 5,
    QTYPE_CURRENCY = 6,
};

// A horizontal bar of up to three percentages (green, yellow, red); a negative one is absent, and a negative
// first one gives a dash.
std::string FormatValenceBar(std::int32_t first, std::int32_t second, std::int32_t third);

class CHTMLRepQuestion
{
public:
    CHTMLRepQuestion() = default;
    virtual ~CHTMLRepQuestion() = default;
    CHTMLRepQuestion(const CHTMLRepQuestion&) = delete;
    CHTMLRepQuestion& operator=(const CHTMLRepQuestion&) = delete;

    // The report object for a question's row, or null for an unknown type.
    static std::unique_ptr<CHTMLRepQuestion> Make(CDaoDatabase& database, const CREPQuestionRs& row, int index);

    virtual void LoadResponses(CDaoDatabase& database);
    // Appends the question's section to output and writes its text-answer pages beside the report.
    virtual void WriteSection(CReportRun& run, const std::string& reportPath, std::string& output) const;
    // Negative: no value.
    virtual double GetStat(const CReportRun& run, int group, std::int32_t code) const;
    virtual std::string GetStatString(const CReportRun& run, int group, std::int32_t code) const;
    int GetResponseCount() const { return m_responses.GetSize(); }
    virtual std::string GetStatLabel(std::int32_t code) const;
    // Counts the question for the group's rows; throws when a query fails.
    virtual std::unique_ptr<CREPTally> Tally(CDaoDatabase& database, const CReportGroup& group) const = 0;

    const CReportResponse* GetResponse(int index) const { return m_responses.GetAt(index); }
    long GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetText() const { return m_text; }

protected:
    // The tally of this question in the group, or null.
    const CREPTally* GetTally(const CReportRun& run, int group) const;
    // The Data column of the first response, or the question's own name when it has none.
    std::string FirstColumn() const;
    bool IsText() const { return m_type == QTYPE_TEXT || m_type == QTYPE_MEMO; }
    void WriteTextPages(CReportRun& run, const std::string& reportPath, class CHtmlTable& table) const;

    const std::int32_t* m_statRows = nullptr; // ends with 0
    CKSArray<CReportResponse> m_responses;
    long m_id = 0;
    long m_type = 0;
    int m_index = 0;
    std::string m_name;
    std::string m_text;
};

class CHTMLRepMultipleChoice : public CHTMLRepQuestion
{
public:
    std::unique_ptr<CREPTally> Tally(CDaoDatabase& database, const CReportGroup& group) const override;
};

class CHTMLRepSingleChoice : public CHTMLRepQuestion
{
public:
    std::unique_ptr<CREPTally> Tally(CDaoDatabase& database, const CReportGroup& group) const override;

protected:
    // Yes/No: the value is a truth value, and Null (unanswered) is blank.
    bool m_truthValues = false;
};

class CHTMLRepValencedChoice : public CHTMLRepSingleChoice
{
public:
    void WriteSection(CReportRun& run, const std::string& reportPath, std::string& output) const override;
};

class CHTMLRepYesNo : public CHTMLRepSingleChoice
{
public:
    CHTMLRepYesNo() { m_truthValues = true; }
    void LoadResponses(CDaoDatabase& database) override;
};

class CHTMLRepText : public CHTMLRepQuestion
{
public:
    std::unique_ptr<CREPTally> Tally(CDaoDatabase& database, const CReportGroup& group) const override;
};

class CHTMLRepNumeric : public CHTMLRepQuestion
{
public:
    CHTMLRepNumeric();
    void LoadResponses(CDaoDatabase& database) override;
    std::unique_ptr<CREPTally> Tally(CDaoDatabase& database, const CReportGroup& group) const override;
};
