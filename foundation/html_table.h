#pragma once
// Collects the cells of an HTML table by column and row and writes them as one table, every row as wide as
// the widest. Contents and attributes are inserted unchanged. Cells are added left to right from the current
// position; NewRow moves it to the start of a new row, and SetCell places a cell anywhere.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CHtmlTableCell
{
    std::string content;
    std::string attributes;
};

class CHtmlTable
{
public:
    void Reset();
    // A negative row means a new row at the end; a negative column means after the last cell of the row.
    // The cell replaces any at that place, and the next added cell goes to its right.
    void SetCell(int column, int row, std::string content, std::string attributes);
    void AddCell(std::string content, std::string attributes);
    // The next added cell starts a new row at column 0.
    void NewRow();
    // Rows that hold a cell, and the empty ones before them.
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // The table, lines ending with CR LF. Rows are written up to the first that holds no cell.
    std::string GetHtml(std::string_view tableAttributes) const;

private:
    using Row = std::vector<std::optional<CHtmlTableCell>>;

    std::vector<std::optional<Row>> m_rows;
    int m_columnCount = 0;
    int m_currentColumn = -1;
    int m_currentRow = -1;
};
