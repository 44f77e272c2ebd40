#include "foundation/html_table.h"

#include <algorithm>

void CHtmlTable::Reset()
{
    m_rows.clear();
    m_columnCount = 0;
    m_currentColumn = -1;
    m_currentRow = -1;
}

void CHtmlTable::SetCell(int column, int row, std::string content, std::string attributes)
{
    if (row < 0)
        row = GetRowCount();
    if (row >= GetRowCount())
        m_rows.resize(static_cast<std::size_t>(row) + 1);
    auto& cells = m_rows[static_cast<std::size_t>(row)];
    if (!cells)
        cells.emplace();
    if (column < 0)
        column = static_cast<int>(cells->size());
    if (static_cast<std::size_t>(column) >= cells->size())
        cells->resize(static_cast<std::size_t>(column) + 1);
    (*cells)[static_cast<std::size_t>(column)] = CHtmlTableCell{std::move(content), std::move(attributes)};
    m_columnCount = std::max(m_columnCount, column + 1);
    m_currentColumn = column + 1;
    m_currentRow = row;
}

void CHtmlTable::AddCell(std::string content, std::string attributes)
{
    SetCell(m_currentColumn, m_currentRow, std::move(content), std::move(attributes));
}

void CHtmlTable::NewRow()
{
    m_currentColumn = 0;
    m_currentRow = GetRowCount();
}

std::string CHtmlTable::GetHtml(std::string_view tableAttributes) const
{
    std::string html = "\r\n<table " + std::string(tableAttributes) + ">\r\n";
    for (const auto& cells : m_rows) {
        if (!cells)
            break;
        html += "<tr>\r\n";
        for (std::size_t column = 0; column < static_cast<std::size_t>(m_columnCount); ++column) {
            const CHtmlTableCell* cell = column < cells->size() && (*cells)[column] ? &*(*cells)[column] : nullptr;
            html += "  <td ";
            if (cell)
                html += cell->attributes + ">" + cell->content;
            else
                html += ">";
            html += "</td>\r\n";
        }
        html += "</tr>\r\n";
    }
    html += "</table>\r\n";
    return html;
}
