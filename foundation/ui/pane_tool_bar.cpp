/*
 * Builds a pane's tool bar from a table of rows and moves one value between its check states and
 * the caller. CreateButtons must run first: it stores the table, which the value exchange walks
 * again, finding each row's action by its command. The first row's style alone decides between
 * radio group and bit flags.
 */
#include "foundation/ui/pane_tool_bar.h"

#include "foundation/ui/qt_text.h"
#include "foundation/ui/tool_bar_image_list.h"

#include <QAction>
#include <QActionGroup>

CPaneToolBar::CPaneToolBar(int id, QWidget* parent) : QToolBar(parent)
{
    setObjectName(QString::number(id));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void CPaneToolBar::CreateButtons(std::span<const ToolBarButtonEntry> buttons, const CToolBarImageList* images)
{
    // Stored first, because IsRadioGroup reads the member.
    m_buttons = buttons;
    const bool radio = IsRadioGroup();
    if (radio) {
        m_group = new QActionGroup(this);
        m_group->setExclusive(true);
    }
    if (images)
        setIconSize(images->GetImageSize());
    // Counts button rows only: with button, separator, button the two buttons get images 0 and 1.
    int image = 0;
    for (const ToolBarButtonEntry& row : m_buttons) {
        if (row.style & TBBS_SEPARATOR) {
            if (row.separatorWidth > 0) {
                auto* gap = new QWidget(this);
                gap->setFixedWidth(row.separatorWidth);
                addWidget(gap);
            } else {
                addSeparator();
            }
            continue;
        }
        auto* action = new QAction(this);
        action->setObjectName(QString::number(row.command));
        action->setData(row.command);
        if (row.text)
            action->setText(ToQString(row.text));
        if (images)
            action->setIcon(images->GetIcon(image));
        action->setProperty("image", image);
        ++image;
        action->setCheckable(radio || (row.style & TBBS_CHECKBOX));
        if (m_group)
            m_group->addAction(action);
        addAction(action);
    }
}

QAction* CPaneToolBar::ActionFor(std::int32_t command) const
{
    // Separators carry no data; without the validity check that would read as 0 and match a
    // command 0.
    for (QAction* action : actions())
        if (action->data().isValid() && action->data().toInt() == command)
            return action;
    return nullptr;
}

bool CPaneToolBar::IsRadioGroup() const
{
    return !m_buttons.empty() && (m_buttons.front().style & TBBS_GROUP);
}

void CPaneToolBar::ExchangeValue(bool save, std::int32_t& value)
{
    const bool radio = IsRadioGroup();
    if (save) {
        // With no button checked, a radio group keeps the caller's value, while flags give 0.
        // Flags 1 and 4 checked give 5.
        std::int32_t result = radio ? value : 0;
        for (const ToolBarButtonEntry& row : m_buttons) {
            const QAction* action = ActionFor(row.command);
            if (!action || !action->isChecked())
                continue;
            if (radio)
                result = row.value;
            else
                result |= row.value;
        }
        value = result;
        return;
    }
    // A group only lets go of its checked button while it is not exclusive.
    if (m_group) {
        m_group->setExclusive(false);
        for (QAction* action : m_group->actions())
            action->setChecked(false);
        m_group->setExclusive(true);
    }
    // Value 5 checks flag rows 1 and 4 but not 2. A radio group was cleared above, so a value
    // without a row leaves none checked.
    for (const ToolBarButtonEntry& row : m_buttons)
        if (QAction* action = ActionFor(row.command)) {
            const bool checked = radio ? row.value == value : (row.value & value) != 0;
            if (checked || !radio)
                action->setChecked(checked);
        }
}

void CPaneToolBar::ExchangeShortValue(bool save, std::int16_t& value)
{
    // ExchangeValue needs a 32-bit reference, so a wide copy goes in and its low 16 bits come
    // back.
    std::int32_t wide = value;
    ExchangeValue(save, wide);
    value = static_cast<std::int16_t>(wide);
}
