/*
 * Builds the small HTML fragments of a report and opens its recordsets, turning a failed open into
 * an exception that names the query or table. A negative number stands for "no value": Percentage
 * returns -1 and FormatCountOrDash shows a dash.
 */
#include "reports/report_format.h"

#include "foundation/dao_records.h"
#include "foundation/errors.h"
#include "platform/core/format.h"

std::string FormatReportHead(const std::string& title)
{
    return "<HTML>\n<HEAD>\n<TITLE>" + title +
           "</TITLE>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"RepStyle.css\">\n</HEAD>\n"
           "<body bgcolor=\"#FFFFFF\">\n";
}

std::string FormatHtmlColor(std::int32_t color)
{
    // Padded with zeros to six digits, so 0x0000FF gives "#0000ff".
    return Sprintf("\"#%06x\"", static_cast<std::uint32_t>(color));
}

std::string FormatCountOrDash(long value)
{
    return value < 0 ? std::string("-") : Sprintf("%ld", value);
}

double Percentage(long part, long whole)
{
    if (whole <= 0)
        return -1;
    // Cast before dividing, so 1 of 4 gives 25 and not 0.
    return static_cast<double>(part) / static_cast<double>(whole) * 100.0;
}

std::string InReportFont(const std::string& text)
{
    return REPORT_FONT_OPEN + text + REPORT_FONT_CLOSE;
}

void OpenReportQuery(CDaoDatabase& database, CDaoRecordset& recordset, const std::string& sql)
{
    if (!DaoOpenRecordset(database, recordset, sql, DAO_OPEN_DYNASET, 0, false))
        ThrowKSException("Can't open query '" + sql + "'.");
}

void OpenReportTable(CDaoDatabase& database, CDaoRecordset& recordset, const std::string& tableName)
{
    // Opened as a table, because choosing an index and Seek need that type.
    if (!DaoOpenRecordset(database, recordset, tableName, DAO_OPEN_TABLE, 0, false))
        ThrowKSException("Can't open table '" + tableName + "'.");
}
