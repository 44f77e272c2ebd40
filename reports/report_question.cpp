#include "reports/report_question.h"

#include "foundation/dao_records.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/html_table.h"
#include "foundation/variant_text.h"
#include "platform/core/format.h"
#include "reports/report_format.h"
#include "reports/report_run.h"

#include <cmath>

namespace {

constexpr std::int32_t STANDARD_ROWS[] = {REPSTAT_TOTAL, REPSTAT_VALID_BLANK, 0};
constexpr std::int32_t NUMERIC_ROWS[] = {REPSTAT_TOTAL, REPSTAT_VALID_BLANK, REPSTAT_MEAN, 0};

constexpr int BAR_WIDTH = 250;
constexpr int BAR_LABEL_WIDTH = 45;

std::int32_t Rounded(double value)
{
    return static_cast<std::int32_t>(std::lround(value));
}

std::string HeaderAttributes(const char* cssClass)
{
    return "align=center BGCOLOR=" + FormatHtmlColor(REPORT_COLOR_HEADER) + " class=\"" + cssClass + "\"";
}

std::string EscapeAnswer(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

long ReadLong(CDaoRecordset& recordset, int field)
{
    long value = 0;
    DaoGetFieldLongByIndex(recordset, field, value);
    return value;
}

double ReadDouble(CDaoRecordset& recordset, int field)
{
    double value = 0;
    DaoGetFieldDoubleByIndex(recordset, field, value);
    return value;
}

} // namespace

std::string FormatValenceBar(std::int32_t first, std::int32_t second, std::int32_t third)
{
    if (first < 0)
        return "<center>-</center>";
    const int labels = second < 0 && third < 0 ? 1 : 2;
    const long width = BAR_WIDTH - BAR_LABEL_WIDTH * labels;
    const auto piece = [width](std::int32_t percent) { return static_cast<long>(percent) * width / 100; };
    std::string bar = Sprintf("<center><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"%ld\" "
                              "class=\"RespVarGraphTable\"><tr>",
                              BAR_WIDTH) +
                      REPORT_CRLF;
    bar += Sprintf("<td width=\"%ld\" align=\"right\" class=\"RespVarGraphC1\" nowrap>", BAR_LABEL_WIDTH) +
           InReportFont(FormatCountOrDash(first) + "%&nbsp") + "</td>" + REPORT_CRLF;
    long used = 0;
    const struct
    {
        std::int32_t percent;
        const char* image;
    } pieces[] = {{first, "g.gif"}, {second, "y.gif"}, {third, "r.gif"}};
    for (const auto& p : pieces) {
        if (p.percent <= 0)
            continue;
        used += piece(p.percent);
        bar += Sprintf("<td width=\"%ld\"><img src=\"%s\" width = \"100%%\" height=\"11\"></td>", piece(p.percent),
                       p.image) +
               REPORT_CRLF;
    }
    if (used < width)
        bar += Sprintf("<td width=\"%ld\">&nbsp</td>", width - used) + REPORT_CRLF;
    if (third >= 0)
        bar += Sprintf("<td width=\"%ld\" align=\"right\" class=\"RespVarGraphC1\" nowrap>", BAR_LABEL_WIDTH) +
               InReportFont(FormatCountOrDash(third) + "% ") + "</td>" + REPORT_CRLF;
    bar += std::string("</tr></table></center>") + REPORT_CRLF;
    return bar;
}

std::unique_ptr<CHTMLRepQuestion> CHTMLRepQuestion::Make(CDaoDatabase& database, const CREPQuestionRs& row, int index)
{
    std::unique_ptr<CHTMLRepQuestion> question;
    switch (row.m_type) {
    case QTYPE_MULTIPLE_CHOICE:
        question = std::make_unique<CHTMLRepMultipleChoice>();
        break;
    case QTYPE_SINGLE_CHOICE: {
        CDaoRecordset valences(&database);
        OpenReportQuery(database, valences,
                        Sprintf("SELECT MIN(valence), MAX(valence) FROM responses WHERE questionid = %ld", row.m_id));
        if (ReadLong(valences, 0) == ReadLong(valences, 1))
            question = std::make_unique<CHTMLRepSingleChoice>();
        else
            question = std::make_unique<CHTMLRepValencedChoice>();
        break;
    }
    case QTYPE_TEXT:
    case QTYPE_MEMO:
        question = std::make_unique<CHTMLRepText>();
        break;
    case QTYPE_YESNO:
        question = std::make_unique<CHTMLRepYesNo>();
        break;
    case QTYPE_FLOAT:
    case QTYPE_CURRENCY:
        question = std::make_unique<CHTMLRepNumeric>();
        break;
    default:
        return nullptr;
    }
    question->m_id = row.m_id;
    question->m_name = row.m_name;
    question->m_text = row.m_text;
    question->m_type = row.m_type;
    question->m_index = index;
    question->LoadResponses(database);
    return question;
}

void CHTMLRepQuestion::LoadResponses(CDaoDatabase& database)
{
    m_responses.SetSize(0);
    if (!m_statRows)
        m_statRows = STANDARD_ROWS;
    CREPResponseRs responses(&database);
    OpenReportQuery(database, responses,
                    Sprintf("SELECT * FROM responses WHERE questionid=%ld ORDER BY responseno", m_id));
    for (; !responses.IsEOF(); responses.MoveNext()) {
        auto copy = std::make_unique<CReportResponse>();
        copy->CopyFields(responses);
        m_responses.Add(std::move(copy));
    }
}

const CREPTally* CHTMLRepQuestion::GetTally(const CReportRun& run, int group) const
{
    const CReportGroup* record = run.GetReportGroup(group);
    return record ? record->m_tallies.GetAt(m_index) : nullptr;
}

std::string CHTMLRepQuestion::FirstColumn() const
{
    const CReportResponse* first = GetResponse(0);
    return first ? first->m_dataName : m_name;
}

double CHTMLRepQuestion::GetStat(const CReportRun& run, int group, std::int32_t code) const
{
    const CREPTally* tally = GetTally(run, group);
    if (!tally)
        return -1;
    if (code >= REPSTAT_RAW_COUNT)
        return static_cast<double>(tally->GetCount(code - REPSTAT_RAW_COUNT));
    if (code >= 0) {
        if (tally->m_valid <= 0)
            return -1;
        return Percentage(tally->GetCount(code), tally->m_valid);
    }
    switch (code) {
    case REPSTAT_TOTAL:
        return tally->m_total;
    case REPSTAT_VALID:
        return tally->m_valid;
    case REPSTAT_PCT_VALID:
        return Percentage(tally->m_valid, tally->m_total);
    case REPSTAT_BLANK:
        return tally->m_blank;
    case REPSTAT_VALID_BLANK:
        return Percentage(tally->m_blank, tally->m_total);
    case REPSTAT_MEAN:
        return tally->m_valid > 0 ? tally->m_mean : -100;
    case REPSTAT_PCT_FAV:
    case REPSTAT_PCT_NEUTRAL:
    case REPSTAT_PCT_UNFAV: {
        long sums[3] = {0, 0, 0}; // unfavourable, neutral, favourable
        long base = 0;
        for (int i = 0; i < GetResponseCount(); ++i) {
            const long valence = GetResponse(i)->m_valence;
            if (valence < -1 || valence > 1)
                continue;
            const long n = std::lround(GetStat(run, group, REPSTAT_RAW_COUNT + i));
            sums[valence + 1] += n;
            base += n;
        }
        const int which = code == REPSTAT_PCT_FAV ? 2 : code == REPSTAT_PCT_NEUTRAL ? 1 : 0;
        return Percentage(sums[which], base);
    }
    default:
        return -1;
    }
}

std::string CHTMLRepQuestion::GetStatString(const CReportRun& run, int group, std::int32_t code) const
{
    const double value = GetStat(run, group, code);
    if (value < 0)
        return "-";
    switch (code) {
    case REPSTAT_TOTAL:
    case REPSTAT_VALID:
    case REPSTAT_BLANK:
        return Sprintf("%1.0f", value);
    case REPSTAT_MEAN:
        return Sprintf("%1.2f", value);
    default:
        return Sprintf("%1.0f%%", value);
    }
}

std::string CHTMLRepQuestion::GetStatLabel(std::int32_t code) const
{
    switch (code) {
    case REPSTAT_TOTAL:
        return "# Total";
    case REPSTAT_VALID:
        return "# Valid";
    case REPSTAT_PCT_VALID:
        return "% Valid";
    case REPSTAT_BLANK:
        return "# Blank";
    case REPSTAT_VALID_BLANK:
        return "Valid / Blank";
    case REPSTAT_MEAN:
        return "Mean";
    default:
        break;
    }
    if (code < 0)
        return {};
    if (const CReportResponse* response = GetResponse(code))
        return response->m_text;
    return Sprintf("Unable to locate response %ld", code + 1);
}

void CHTMLRepQuestion::WriteSection(CReportRun& run, const std::string& reportPath, std::string& output) const
{
    output = Sprintf("<A NAME=\"%s\"></A><p class=\"QuestText\"><strong><big>%s%s%s</big></strong>", m_name,
                     REPORT_FONT_OPEN, m_text, REPORT_FONT_CLOSE) +
             REPORT_CRLF;

    CHtmlTable table;
    table.AddCell(InReportFont("<b>Responses</b>"), HeaderAttributes("QuestHeaderC1"));
    for (int g = 0; const CReportGroup* group = run.GetReportGroup(g); ++g)
        table.AddCell("<b>" + InReportFont(group->m_text) + "</b>", HeaderAttributes("QuestHeaderCX"));
    table.NewRow();
    output += REPORT_CRLF;

    const std::string valueColor = FormatHtmlColor(REPORT_COLOR_VALUE);
    for (const std::int32_t* code = m_statRows; code && *code; ++code) {
        for (int g = 0; run.GetReportGroup(g); ++g) {
            if (g == 0)
                table.AddCell("<b>" + InReportFont(GetStatLabel(*code)) + "</b>",
                              HeaderAttributes("QuestRespDescFixed"));
            if (*code == REPSTAT_VALID_BLANK) {
                const std::int32_t valid = Rounded(GetStat(run, g, REPSTAT_PCT_VALID));
                table.AddCell(FormatValenceBar(valid, -1, 100 - valid),
                              "align=left BGCOLOR=" + valueColor + " class=\"QuestRespFixedCX\"");
            } else {
                table.AddCell(InReportFont(GetStatString(run, g, *code)),
                              "align=center BGCOLOR=" + valueColor + " class=\"QuestRespFixedCX\"");
            }
        }
        table.NewRow();
    }

    if (IsText())
        WriteTextPages(run, reportPath, table);

    const bool singleRange = (m_type == QTYPE_FLOAT || m_type == QTYPE_CURRENCY) && GetResponseCount() == 1;
    if (!IsText() && !singleRange) {
        const int base = table.GetRowCount();
        for (int g = 0; run.GetReportGroup(g); ++g) {
            for (int i = 0; i < GetResponseCount(); ++i) {
                if (g == 0)
                    table.SetCell(
                        0, base + i, "<b>" + InReportFont(GetStatLabel(i) + "&nbsp") + "</b>",
                        Sprintf("BGCOLOR=\"#%06x\" align=center class=\"QuestRespVarCX\"", REPORT_COLOR_LABEL));
                table.SetCell(g + 1, base + i, FormatValenceBar(Rounded(GetStat(run, g, i)), -1, -1),
                              "BGCOLOR=" + valueColor);
            }
        }
    }

    output += REPORT_CRLF;
    output += table.GetHtml("border=0 cellpadding=1 width=\"95%\" bordercolor=" + valueColor + " bordercolordark=" +
                            valueColor + " bordercolorlight=" + valueColor + "class=\"QuestTable\"");
    output += REPORT_CRLF;
}

void CHTMLRepQuestion::WriteTextPages(CReportRun& run, const std::string& reportPath, CHtmlTable& table) const
{
    const std::string none = FormatHtmlColor(REPORT_COLOR_NONE);
    const std::string header = FormatHtmlColor(REPORT_COLOR_HEADER);
    const std::string label = FormatHtmlColor(REPORT_COLOR_LABEL);
    const std::string value = FormatHtmlColor(REPORT_COLOR_VALUE);
    const std::string column = FirstColumn();
    const std::string baseName = StripExtension(GetFileNamePart(reportPath));
    const std::string folder = GetFolderPart(reportPath);

    table.NewRow();
    table.AddCell(InReportFont("<b>Text</b>"), "align=center BGCOLOR=" + label + " class=\"QuestRespVarC1\"");
    for (int g = 0; const CReportGroup* group = run.GetReportGroup(g); ++g) {
        const std::string pageName = Sprintf("%s_%ld.htm", baseName, run.pageCounter++);
        table.AddCell(InReportFont("<A HREF=\"" + pageName + "\">Text</A>"),
                      "align=center BGCOLOR=" + value + " class=\"QuestRespVarCX\"");

        std::string page = FormatReportHead(column);
        page += Sprintf("<h2 class=\"TextText\">%s%s%s</h2>\n", REPORT_FONT_OPEN, m_text, REPORT_FONT_CLOSE);
        page += Sprintf("<table border=0 cellpadding=1 width=\"100%%\" bgcolor=%s class=\"TextTable\"><tr><td "
                        "width=\"10%%\" bgcolor=%s  class=\"TextHeaderC1\"><b><center>%sID#%s</center></b></td><td "
                        "width=\"90%%\" bgcolor=%s  class=\"TextHeaderC2\">%s<center><b>Text</b></center>%s</td></"
                        "tr></table>\n",
                        none, header, REPORT_FONT_OPEN, REPORT_FONT_CLOSE, header, REPORT_FONT_OPEN, REPORT_FONT_CLOSE);
        CDaoRecordset answers(&run.database);
        OpenReportQuery(
            run.database, answers,
            Sprintf("SELECT e_id, [%s] FROM data WHERE (%s) AND (not isnull([%s]))", column, group->m_sql, column));
        for (; !answers.IsEOF(); answers.MoveNext()) {
            CVariant answer;
            DaoGetFieldValueByIndex(answers, 1, answer);
            const std::string text = VariantToString(answer).value_or(VariantToDisplayText(answer));
            page += Sprintf("<table border=0 cellpadding=1 width=\"100%%\" bgcolor=%s  class=\"TextTable\"><tr><td "
                            "width=\"10%%\" bgcolor=%s  class=\"TextC1\"><b><center>%s%ld%s</center></b></td><td "
                            "width=\"90%%\" bgcolor=%s  class=\"TextC2\">%s%s%s</td></tr></table>\n",
                            none, label, REPORT_FONT_OPEN, ReadLong(answers, 0), REPORT_FONT_CLOSE, value,
                            REPORT_FONT_OPEN, EscapeAnswer(text), REPORT_FONT_CLOSE);
        }
        page += "</table></body></html>";
        if (!WriteTextFileNoFollow(folder + pageName, page, false))
            ThrowKSException("Can't open output for text question '" + m_name + "'");
    }
}

std::unique_ptr<CREPTally> CHTMLRepMultipleChoice::Tally(CDaoDatabase& database, const CReportGroup& group) const
{
    auto tally = std::make_unique<CREPTally>(GetResponseCount(), group.m_total, true, m_id);
    std::string sql = "SELECT  ";
    for (int i = 0; i < GetResponseCount(); ++i)
        sql += Sprintf(" SUM([%s]),", GetResponse(i)->m_dataName);
    sql.back() = ' ';
    sql += "FROM Data WHERE (" + group.m_sql + ");";
    CDaoRecordset sums(&database);
    OpenReportQuery(database, sums, sql);
    for (int i = 0; i < GetResponseCount(); ++i)
        tally->AddCount(i + 1, std::labs(ReadLong(sums, i)));
    tally->m_valid = tally->m_total;
    return tally;
}

std::unique_ptr<CREPTally> CHTMLRepSingleChoice::Tally(CDaoDatabase& database, const CReportGroup& group) const
{
    auto tally = std::make_unique<CREPTally>(GetResponseCount(), group.m_total, false, m_id);
    CDaoRecordset rows(&database);
    OpenReportQuery(
        database, rows,
        Sprintf("SELECT [%s], Count(*) AS cnt FROM data WHERE (%s) GROUP BY [%s]", m_name, group.m_sql, m_name));
    long valid = 0;
    long invalid = 0;
    double sum = 0;
    for (; !rows.IsEOF(); rows.MoveNext()) {
        long v = ReadLong(rows, 0);
        const long n = ReadLong(rows, 1);
        if (m_truthValues) {
            CVariant value;
            DaoGetFieldValueByIndex(rows, 0, value);
            // Unanswered is blank, not "No".
            v = value.IsNull() || value.IsEmpty() ? 0 : v != 0 ? 2 : 1;
        }
        if (v == 0)
            continue;
        if (v >= 1 && v <= GetResponseCount()) {
            tally->AddCount(static_cast<int>(v), n);
            valid += n;
            sum += static_cast<double>(n) * static_cast<double>(v);
        } else {
            invalid += n;
        }
    }
    tally->m_valid = static_cast<std::int32_t>(valid);
    tally->m_invalid = static_cast<std::int32_t>(invalid);
    tally->m_mean = valid > 0 ? sum / static_cast<double>(valid) : -1;
    tally->m_blank = static_cast<std::int32_t>(group.m_total - valid - invalid);
    return tally;
}

void CHTMLRepValencedChoice::WriteSection(CReportRun& run, const std::string&, std::string& output) const
{
    const std::string header = FormatHtmlColor(REPORT_COLOR_HEADER);
    const std::string label = FormatHtmlColor(REPORT_COLOR_LABEL);
    const std::string value = FormatHtmlColor(REPORT_COLOR_VALUE);
    const std::string crlf = REPORT_CRLF;
    output = "<A NAME=\"" + m_name + "\"></A><p class=\"QuestText\"><strong><big>" + InReportFont(m_text) +
             "</big></strong></p>";
    output += "<table border=0 cellpadding=1 width=\"95%\" bordercolor=" + header + " bordercolordark=" + header +
              " bordercolorlight=" + header + " class=\"QuestTable\"><tr>" + crlf;
    output += "<td nowrap align=\"center\" class=\"TextHeaderC1\" BGCOLOR=" + header + "><strong>" +
              InReportFont("&nbsp;Groups&nbsp;") + "</strong></td>" + crlf;
    output += "<td nowrap align=\"center\" class=\"TextHeaderCX\" BGCOLOR=" + header + ">" + crlf;
    output += "<center><table border=\"0\" cellpadding=\"0\" width=\"100%\" cellspacing=\"0\"><tr><td width=\"33%\" "
              "align=\"left\"><strong>" +
              InReportFont("&nbsp;% Fav") + "</strong></td><td width=\"33%\" align=\"center\"><strong>" +
              InReportFont("% Neutral") + "</strong></td><td width=\"34%\" align=\"right\"><strong>" +
              InReportFont("%UnFav&nbsp;") + "</strong></td></tr></table></center></td>" + crlf;
    output += "<td width=\"1%\"  nowrap align=\"center\" class=\"TextHeaderCX\" BGCOLOR=" + header + "><strong>" +
              InReportFont("&nbsp;Average&nbsp;") + "</strong></td>" + crlf;
    output += "<td width=\"1%\"  nowrap align=\"center\" class=\"TextHeaderCX\" BGCOLOR=" + header + "><strong>" +
              InReportFont("&nbsp;#Valid&nbsp;") + "</strong></td></tr>" + crlf;
    for (int g = 0; const CReportGroup* group = run.GetReportGroup(g); ++g) {
        output += "<tr>";
        output += "<td align=right  class=\"QuestRespVarC1\" nowrap BGCOLOR=" + label + "><strong>" +
                  InReportFont(group->m_text + "&nbsp;&nbsp;") + "</strong></td>";
        output +=
            "<td class=\"QuestRespVarCX\" nowrap BGCOLOR=" + value + ">" +
            FormatValenceBar(Rounded(GetStat(run, g, REPSTAT_PCT_FAV)), Rounded(GetStat(run, g, REPSTAT_PCT_NEUTRAL)),
                             Rounded(GetStat(run, g, REPSTAT_PCT_UNFAV))) +
            "</td>";
        for (const std::int32_t code : {REPSTAT_MEAN, REPSTAT_VALID})
            output += "<td align=right  class=\"QuestRespVarCX\" nowrap BGCOLOR=" + value + "> " +
                      InReportFont(GetStatString(run, g, code)) + " </td>";
    }
    output += "</table>";
}

void CHTMLRepYesNo::LoadResponses(CDaoDatabase& database)
{
    CHTMLRepQuestion::LoadResponses(database);
    // The question's one response row only names its column; without one the question's name does.
    CReportResponse first;
    if (const CReportResponse* loaded = GetResponse(0))
        first = *loaded;
    else
        first.m_dataName = m_name;
    const struct
    {
        const char* text;
        long value;
    } answers[] = {{"% No", 0}, {"% Yes", 1}};
    CKSArray<CReportResponse> fixed;
    for (const auto& answer : answers) {
        auto copy = std::make_unique<CReportResponse>(first);
        copy->m_text = answer.text;
        copy->m_value = answer.value;
        fixed.Add(std::move(copy));
    }
    m_responses = std::move(fixed);
}

std::unique_ptr<CREPTally> CHTMLRepText::Tally(CDaoDatabase& database, const CReportGroup& group) const
{
    auto tally = std::make_unique<CREPTally>(GetResponseCount(), group.m_total, false, m_id);
    const std::string column = FirstColumn();
    CDaoRecordset count(&database);
    OpenReportQuery(database, count,
                    Sprintf("SELECT count(*) FROM Data WHERE (NOT ISNULL([%s])) AND (NOT ISEMPTY([%s])) AND (%s);",
                            column, column, group.m_sql));
    const long valid = ReadLong(count, 0);
    tally->m_valid = static_cast<std::int32_t>(valid);
    tally->AddCount(1, valid);
    tally->m_blank = static_cast<std::int32_t>(group.m_total - valid);
    return tally;
}

CHTMLRepNumeric::CHTMLRepNumeric()
{
    m_statRows = NUMERIC_ROWS;
}

void CHTMLRepNumeric::LoadResponses(CDaoDatabase& database)
{
    CHTMLRepQuestion::LoadResponses(database);
    if (GetResponseCount() < 2)
        return;
    for (int i = 0; i + 1 < GetResponseCount(); ++i)
        m_responses.GetAt(i)->m_upperBound = GetResponse(i + 1)->m_value;
    m_responses.RemoveAt(GetResponseCount() - 1);
}

std::unique_ptr<CREPTally> CHTMLRepNumeric::Tally(CDaoDatabase& database, const CReportGroup& group) const
{
    auto tally = std::make_unique<CREPTally>(GetResponseCount(), group.m_total, false, m_id);
    const std::string c = FirstColumn();
    const bool oneRange = GetResponseCount() < 2;
    std::string sql;
    if (oneRange)
        sql = Sprintf("SELECT Avg([%s]), Count([%s]), stdev([%s]) FROM Data WHERE ([%s]>0) AND (%s);", c, c, c, c,
                      group.m_sql);
    else
        sql = Sprintf("SELECT Avg([%s]), Count([%s]), stdev([%s]) FROM Data WHERE ([%s]>=%ld) AND ([%s]<%ld) AND "
                      "(%s);",
                      c, c, c, c, GetResponse(0)->m_value, c, GetResponse(GetResponseCount() - 1)->m_upperBound,
                      group.m_sql);
    {
        CDaoRecordset summary(&database);
        OpenReportQuery(database, summary, sql);
        tally->m_mean = ReadDouble(summary, 0);
        tally->m_valid = static_cast<std::int32_t>(ReadLong(summary, 1));
        tally->m_deviation = ReadDouble(summary, 2);
    }
    long valid = 0;
    for (int i = 0; i < GetResponseCount(); ++i) {
        const CReportResponse& range = *GetResponse(i);
        const std::string& d = range.m_dataName;
        const std::string rangeSql =
            oneRange ? Sprintf("SELECT Count([%s]) FROM Data WHERE ([%s]>0) AND (%s)", d, d, group.m_sql)
                     : Sprintf("SELECT Count([%s]) FROM Data WHERE ([%s]>0) AND ([%s]>=%ld) AND ([%s]<%ld) AND (%s)", d,
                               d, d, range.m_value, d, range.m_upperBound, group.m_sql);
        CDaoRecordset count(&database);
        OpenReportQuery(database, count, rangeSql);
        const long n = ReadLong(count, 0);
        tally->AddCount(i + 1, n);
        valid += n;
    }
    tally->m_valid = static_cast<std::int32_t>(valid);
    tally->m_blank = static_cast<std::int32_t>(group.m_total - valid - tally->m_invalid);
    return tally;
}
