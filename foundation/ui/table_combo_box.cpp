#include "foundation/ui/table_combo_box.h"

#include "foundation/ui/qt_text.h"

CTableComboBox::CTableComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
}

void CTableComboBox::Bind(std::span<const ComboTableEntry> rows)
{
    if (!m_rows.empty())
        return;
    m_rows = rows;
    for (const ComboTableEntry& row : m_rows)
        addItem(ToQString(row.text ? row.text : ""), row.value);
}

void CTableComboBox::ExchangeValue(bool save, std::int32_t& value)
{
    if (save) {
        const int row = currentIndex();
        if (row >= 0 && row < static_cast<int>(m_rows.size()))
            value = m_rows[static_cast<std::size_t>(row)].value;
        return;
    }
    int found = -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].value == value) {
            found = static_cast<int>(i);
            break;
        }
    setCurrentIndex(found);
}
