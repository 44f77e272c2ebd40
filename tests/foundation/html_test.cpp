/*
 * Checks the conversion of plain text to HTML and the building of tables. TextToHtml marks up
 * links, tabs, spaces, breaks and angle brackets and, if it is given a column, moves it on for the
 * caller. CHtmlTable gathers cells by position and writes them as rows of equal width. The
 * expected strings fix the output to the byte, down to the CR LF line ends.
 */
#include "foundation/html_table.h"
#include "foundation/html_text.h"

#include <gtest/gtest.h>

#include <optional>

TEST(TextToHtml, KeepsTheLookOfPlainText)
{
    const std::string longHost(120, 'a');
    const struct
    {
        const char* why;
        std::string text;
        std::optional<int> column;
        std::string html;
        int columnAfter;
    } cases[] = {
        {"link in capitals, full stop outside", "See HTTP://Example.org/a.", std::nullopt,
         "See <a href=\"HTTP://Example.org/a\">HTTP://Example.org/a</a>.", 0},
        {"link counts its characters", "http://ab.c\t", 0, "<a href=\"http://ab.c\">http://ab.c</a>&nbsp;", 12},
        {"two links", "http://a.b http://c.d", std::nullopt,
         "<a href=\"http://a.b\">http://a.b</a> <a href=\"http://c.d\">http://c.d</a>", 0},
        {"link ends at a byte above ASCII", "http://a.b/\xE9x", std::nullopt,
         "<a href=\"http://a.b\">http://a.b</a>/\xE9x", 0},
        {"link ends before a quote", "http://x.org/\"onclick=\"f()", std::nullopt,
         "<a href=\"http://x.org\">http://x.org</a>/\"onclick=\"f()", 0},
        {"link ends before angle brackets", "<http://x.org/a>", std::nullopt,
         "&lt;<a href=\"http://x.org/a\">http://x.org/a</a>&gt;", 0},
        {"link of at most 100 characters", "http://" + longHost, std::nullopt,
         "<a href=\"http://" + std::string(93, 'a') + "\">http://" + std::string(93, 'a') + "</a>" +
             std::string(27, 'a'),
         0},
        {"tab at column 0", "\tx", 0, "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;x", 7},
        {"tab at column 4", "\t", 4, "&nbsp;&nbsp;", 6},
        {"tab without a column", "\t", std::nullopt, "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;", 0},
        {"two spaces", "a  b", std::nullopt, "a&nbsp; b", 0},
        {"trailing space", "a ", std::nullopt, "a&nbsp;", 0},
        {"CR LF is one break", "a\r\nb", std::nullopt, "a<br>b", 0},
        {"LF CR are two", "a\n\rb", std::nullopt, "a<br><br>b", 0},
        {"a break restarts the column", "xyz\nab", 5, "xyz<br>ab", 2},
        {"only angle brackets are escaped", "<b>&\"", std::nullopt, "&lt;b&gt;&\"", 0},
    };
    for (const auto& c : cases) {
        // A row without a column passes a null pointer, and its columnAfter is not looked at.
        int column = c.column.value_or(0);
        EXPECT_EQ(TextToHtml(c.text, c.column ? &column : nullptr), c.html) << c.why;
        if (c.column) {
            EXPECT_EQ(column, c.columnAfter) << c.why;
        }
    }
}

TEST(HtmlTable, WritesEveryRowAsWideAsTheWidest)
{
    CHtmlTable table;
    table.AddCell("A", "x=1");
    table.AddCell("B", "");
    table.AddCell("C", "class=c");
    table.NewRow();
    // The row just begun is still empty, so this second call adds none and the count stays at 2.
    table.NewRow();
    table.AddCell("D", "");
    EXPECT_EQ(table.GetRowCount(), 2);
    // The row with D is filled up to three cells. A cell without attributes keeps the space after
    // "td".
    EXPECT_EQ(table.GetHtml("border=0"), "\r\n<table border=0>\r\n"
                                         "<tr>\r\n"
                                         "  <td x=1>A</td>\r\n"
                                         "  <td >B</td>\r\n"
                                         "  <td class=c>C</td>\r\n"
                                         "</tr>\r\n"
                                         "<tr>\r\n"
                                         "  <td >D</td>\r\n"
                                         "  <td ></td>\r\n"
                                         "  <td ></td>\r\n"
                                         "</tr>\r\n"
                                         "</table>\r\n");
}

TEST(HtmlTable, PlacesCellsAnywhere)
{
    CHtmlTable table;
    // The column comes first, then the row: row 5 makes six rows, of which the first five are
    // empty.
    table.SetCell(0, 5, "late", "");
    EXPECT_EQ(table.GetRowCount(), 6);
    // Rows are written up to the first one that holds nothing.
    EXPECT_EQ(table.GetHtml("t"), "\r\n<table t>\r\n</table>\r\n");

    table.Reset();
    table.SetCell(1, 0, "old", "");
    table.SetCell(1, 0, "b", "");
    // -1 means the next column or row. After b in column 1, c goes to column 2 and d to column 3;
    // then f opens row 1 in column 1 and g follows it. "old" is overwritten by b, and gaps become
    // empty cells.
    table.SetCell(-1, 0, "c", "");
    table.AddCell("d", "");
    table.SetCell(1, -1, "f", "");
    table.AddCell("g", "");
    EXPECT_EQ(table.GetHtml(""), "\r\n<table >\r\n"
                                 "<tr>\r\n  <td ></td>\r\n  <td >b</td>\r\n  <td >c</td>\r\n  <td >d</td>\r\n</tr>\r\n"
                                 "<tr>\r\n  <td ></td>\r\n  <td >f</td>\r\n  <td >g</td>\r\n  <td ></td>\r\n</tr>\r\n"
                                 "</table>\r\n");
}
