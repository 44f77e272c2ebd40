#pragma once
// The text and colour conventions that every page of a report shares, and the small helpers that write them:
// the page head, colours, counts and percentages, and opening the report's queries and tables with the
// report's own error texts.

#include "platform/database/dao_database.h"
#include "platform/database/dao_recordset.h"

#include <cstdint>
#include <string>

inline constexpr const char* REPORT_CRLF = "\r\n";
// Every visible text of a cell or heading is wrapped in these.
inline constexpr const char* REPORT_FONT_OPEN = "<font face=\"Helvetica, Arial\">";
inline constexpr const char* REPORT_FONT_CLOSE = "</font>";

inline constexpr std::int32_t REPORT_COLOR_HEADER = 0x808080;
inline constexpr std::int32_t REPORT_COLOR_VALUE = 0xC0C0C0;
inline constexpr std::int32_t REPORT_COLOR_LABEL = 0x408080;
inline constexpr std::int32_t REPORT_COLOR_NONE = -1;

// The head of a report page, down to the opening body tag; the title is inserted unchanged.
std::string FormatReportHead(const std::string& title);
// The colour as an HTML attribute value with its double quotes: "#808080" (-1 gives "#ffffffff").
std::string FormatHtmlColor(std::int32_t color);
// "-" for a negative value, else the number.
std::string FormatCountOrDash(long value);
// part / whole in percent, unrounded; -1 when whole is 0 or less.
double Percentage(long part, long whole);
// Text wrapped in the report's font.
std::string InReportFont(const std::string& text);

// Open on the report's database; a failure throws CKSException "Can't open query '<sql>'." or
// "Can't open table '<name>'.".
void OpenReportQuery(CDaoDatabase& database, CDaoRecordset& recordset, const std::string& sql);
void OpenReportTable(CDaoDatabase& database, CDaoRecordset& recordset, const std::string& tableName);
