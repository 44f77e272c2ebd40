/*
 * Checks the controls that exchange their state with a program variable: a combo box whose rows
 * carry values, and tool bars whose buttons act as a radio group or as bit flags. An exchange with
 * false loads the control from the variable, and one with true saves the control into it. The tool
 * bar part also checks that buttons take their images from a strip by their order. Buttons must be
 * created before ActionFor can find them by command.
 */
#include "foundation/ui/pane_tool_bar.h"
#include "foundation/ui/table_combo_box.h"
#include "foundation/ui/tool_bar_image_list.h"

#include "tests/support/temp_home.h"

#include <QAction>
#include <QFile>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The values differ from the row numbers, and 10 stands before 8, so code that mixed up row and
// value or sorted the rows would fail: row 4 holds 10 and row 5 holds 8.
constexpr ComboTableEntry FILTERS[] = {
    {"All", 2}, {"Complete", 3}, {"Incomplete", 4}, {"Errors", 5}, {"Reminder Max", 10}, {"To Send", 8},
};

TEST(TableComboBox, ExchangesTheRowValueBothWays)
{
    CTableComboBox combo;
    combo.Bind(FILTERS);
    ASSERT_EQ(combo.count(), 6);
    EXPECT_EQ(combo.itemText(4), QStringLiteral("Reminder Max"));

    std::int32_t value = 10;
    combo.ExchangeValue(false, value);
    EXPECT_EQ(combo.currentIndex(), 4);
    combo.setCurrentIndex(5);
    combo.ExchangeValue(true, value);
    EXPECT_EQ(value, 8);

    // A value that no row has leaves no row chosen, and saving then keeps the value.
    value = 99;
    combo.ExchangeValue(false, value);
    EXPECT_EQ(combo.currentIndex(), -1);
    // The variable changes from 99 to 7 between load and save, which shows that saving with no row
    // chosen writes nothing, rather than writing back a remembered 99.
    value = 7;
    combo.ExchangeValue(true, value);
    EXPECT_EQ(value, 7);

    // Binding again keeps the rows.
    combo.Bind(FILTERS);
    EXPECT_EQ(combo.count(), 6);
}

// Two 16 x 16 images: red, then blue.
std::string WriteStrip(const CTempHome& home)
{
    const std::string path = home / "strip.svg";
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="16" viewBox="0 0 32 16">)"
               R"(<rect x="0" y="0" width="16" height="16" fill="#ff0000"/>)"
               R"(<rect x="16" y="0" width="16" height="16" fill="#0000ff"/></svg>)");
    // The QFile closes as it goes out of scope, which flushes the drawing to disk before the
    // caller loads it.
    return path;
}

QColor CentreOf(const QIcon& icon)
{
    // The centre is taken from the image's real size, because a pixmap can have more pixels than
    // the 16 x 16 asked for. A point in the middle also keeps clear of blended edges.
    const QImage image = icon.pixmap(16, 16).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST(PaneToolBar, ButtonsTakeTheImagesInOrderPastSeparators)
{
    CTempHome home;
    CToolBarImageList images;
    ASSERT_TRUE(images.CreateFromStrip(QString::fromStdString(WriteStrip(home)), 16, 16));
    EXPECT_EQ(images.GetImageCount(), 2);
    EXPECT_FALSE(CToolBarImageList().CreateFromStrip(QString::fromStdString(home / "missing.svg"), 16, 16));

    // Both buttons carry 1 in their third field, yet they must get different images. The image
    // goes by the count of buttons so far, with the separator left out: 32955 gets image 0 (red)
    // and 32956 gets image 1 (blue).
    const ToolBarButtonEntry buttons[] = {
        {0, TBBS_SEPARATOR, 0, nullptr, 8},
        {32955, TBBS_CHECKBOX, 1, nullptr, 0},
        {32956, TBBS_BUTTON, 1, "Web Form", 0},
    };
    CPaneToolBar bar(202, nullptr);
    bar.CreateButtons(buttons, &images);
    ASSERT_NE(bar.ActionFor(32955), nullptr);
    ASSERT_NE(bar.ActionFor(32956), nullptr);
    // The separator's entry has command 0, but it gives no action to look up.
    EXPECT_EQ(bar.ActionFor(0), nullptr);
    EXPECT_EQ(CentreOf(bar.ActionFor(32955)->icon()), QColor(255, 0, 0));
    EXPECT_EQ(CentreOf(bar.ActionFor(32956)->icon()), QColor(0, 0, 255));
    EXPECT_EQ(bar.ActionFor(32956)->text(), QStringLiteral("Web Form"));
    EXPECT_TRUE(bar.ActionFor(32955)->isCheckable());
    EXPECT_FALSE(bar.ActionFor(32956)->isCheckable());
}

// Gives the checked states in the order of the commands passed. Each command must belong to a
// button of the bar, since the action is used without a null check.
std::vector<bool> Checks(const CPaneToolBar& bar, std::initializer_list<int> commands)
{
    std::vector<bool> checked;
    for (const int command : commands)
        checked.push_back(bar.ActionFor(command)->isChecked());
    return checked;
}

TEST(PaneToolBar, RadioGroupExchangesTheCheckedButtonsValue)
{
    // The third field is the value a button stands for, so the group holds 0, 1 and 2, and loading
    // 2 checks 1242.
    const ToolBarButtonEntry buttons[] = {
        {1240, TBBS_GROUP, 0, nullptr, 0},
        {1241, TBBS_BUTTON, 1, nullptr, 0},
        {1242, TBBS_BUTTON, 2, nullptr, 0},
    };
    CPaneToolBar bar(204, nullptr);
    bar.CreateButtons(buttons, nullptr);

    std::int32_t value = 2;
    bar.ExchangeValue(false, value);
    EXPECT_EQ(Checks(bar, {1240, 1241, 1242}), (std::vector<bool>{false, false, true}));

    // Triggering acts like a click: it checks 1240 and, because the group is exclusive, unchecks
    // 1242.
    bar.ActionFor(1240)->trigger();
    EXPECT_EQ(Checks(bar, {1240, 1241, 1242}), (std::vector<bool>{true, false, false}));
    bar.ExchangeValue(true, value);
    EXPECT_EQ(value, 0);

    // No button stands for 7, so loading it clears the group instead of leaving the old button
    // checked.
    value = 7;
    bar.ExchangeValue(false, value);
    EXPECT_EQ(Checks(bar, {1240, 1241, 1242}), (std::vector<bool>{false, false, false}));

    std::int16_t shortValue = 1;
    bar.ExchangeShortValue(false, shortValue);
    EXPECT_EQ(Checks(bar, {1240, 1241, 1242}), (std::vector<bool>{false, true, false}));
    // The variable is spoiled first, so the 1 read back can only come from the checked button
    // 1241.
    shortValue = -5;
    bar.ExchangeShortValue(true, shortValue);
    EXPECT_EQ(shortValue, 1);
}

TEST(PaneToolBar, CheckButtonsExchangeBitFlags)
{
    // Here the third field is a bit, and the variable is the sum of the checked bits. Loading 5 =
    // 1 + 4 checks 501 and 503.
    const ToolBarButtonEntry buttons[] = {
        {501, TBBS_CHECKBOX, 1, nullptr, 0},
        {0, TBBS_SEPARATOR, 0, nullptr, 0},
        {502, TBBS_CHECKBOX, 2, nullptr, 0},
        {503, TBBS_CHECKBOX, 4, nullptr, 0},
    };
    CPaneToolBar bar(300, nullptr);
    bar.CreateButtons(buttons, nullptr);

    std::int32_t value = 5;
    bar.ExchangeValue(false, value);
    EXPECT_EQ(Checks(bar, {501, 502, 503}), (std::vector<bool>{true, false, true}));

    // Check buttons toggle independently: 503 goes off and 502 goes on, so saving gives 1 + 2 = 3.
    bar.ActionFor(503)->trigger();
    bar.ActionFor(502)->trigger();
    bar.ExchangeValue(true, value);
    EXPECT_EQ(value, 3);
}

} // namespace
