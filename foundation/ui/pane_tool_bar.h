#pragma once
// A small tool bar of a pane whose buttons come from a table: each button sends its command, and together
// the buttons can show and edit one value, either as a radio group (the first button starts a group) or as
// bit flags (every check button adds its value's bits).

#include <QToolBar>

#include <cstdint>
#include <span>

class CToolBarImageList;

// Button styles of a table row.
enum ToolButtonStyle : std::uint32_t
{
    TBBS_BUTTON = 0x0,
    TBBS_SEPARATOR = 0x1,
    TBBS_CHECKBOX = 0x2,
    TBBS_GROUP = 0x4,
};

struct ToolBarButtonEntry
{
    std::int32_t command;
    std::uint32_t style;
    std::int32_t value;
    // The program's text, or null for a button that shows only its image.
    const char* text;
    // Room that a separator takes; 0 for the style's own separator.
    std::int8_t separatorWidth;
};

class CPaneToolBar : public QToolBar
{
public:
    // The id names the bar, as it names the picture of its buttons.
    CPaneToolBar(int id, QWidget* parent);

    // Adds the buttons in table order; the n-th row that is no separator shows image n of the list (none
    // without a list). The table must outlive the bar.
    void CreateButtons(std::span<const ToolBarButtonEntry> buttons, const CToolBarImageList* images);

    // The action of a command; null when the bar has none. Its triggered signal sends the command.
    QAction* ActionFor(std::int32_t command) const;

    // Radio group: loading checks the buttons whose value equals the value, saving stores the value of a
    // checked button (the last wins). Bit flags: loading checks the buttons that share a bit with the value,
    // saving ors the values of the checked ones.
    void ExchangeValue(bool save, std::int32_t& value);
    void ExchangeShortValue(bool save, std::int16_t& value);

private:
    bool IsRadioGroup() const;

    std::span<const ToolBarButtonEntry> m_buttons;
    class QActionGroup* m_group = nullptr;
};
