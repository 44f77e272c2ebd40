#pragma once
// A drop-down list whose rows come from a fixed table of texts and values; the program exchanges the value
// of the chosen row, never its index.

#include <QComboBox>

#include <cstdint>
#include <span>

struct ComboTableEntry
{
    const char* text;
    std::int32_t value;
};

class CTableComboBox : public QComboBox
{
public:
    explicit CTableComboBox(QWidget* parent = nullptr);

    // Fills the rows once; later calls keep them. The table must outlive the box.
    void Bind(std::span<const ComboTableEntry> rows);
    // Loading selects the row with the value (none when no row has it); saving stores the chosen row's value
    // and leaves the value alone when no row is chosen.
    void ExchangeValue(bool save, std::int32_t& value);

private:
    std::span<const ComboTableEntry> m_rows;
};
