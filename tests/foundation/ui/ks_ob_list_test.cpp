/*
 * Checks a list widget that shows an array owned by the caller and leaves the drawing of each cell
 * to a callback. The row count is taken at Bind and then changes only at SyncItemCount, so the
 * array can change in between without the list following. A recorder stands in for the callback
 * and notes what is drawn, where and with which pen. The last test covers selection set by the
 * program and rows picked with the mouse.
 */
#include "foundation/ui/ks_ob_list.h"

#include <QHeaderView>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Entry
{
    std::string name;
};

constexpr ListColumn COLUMNS[] = {{"Mail", 40}, {"Form", 70}, {"Status / Error", 120}};

struct Drawn
{
    std::string name;
    int column;
    QColor pen;
    bool operator==(const Drawn&) const = default;
};

// The callback holds a pointer to this object, so the recorder must stay alive and in place while
// a list can still paint through it.
struct Recorder
{
    CKSObList<Entry>::DrawCallback Callback()
    {
        return [this](QPainter& painter, const QRect& cell, const Entry& entry, int column) {
            drawn.push_back({entry.name, column, painter.pen().color()});
            cells.push_back(cell);
        };
    }
    // Each call adds to both vectors, so the same index means the same cell in each. That ends
    // when a test clears only this one.
    std::vector<Drawn> drawn;
    std::vector<QRect> cells;
};

// Paints the list the way the screen would.
void Paint(QWidget& list)
{
    (void)list.grab();
}

TEST(ObjectList, RowsFollowTheArrayAfterSyncAndDrawThroughTheCallback)
{
    CKSArray<Entry> entries;
    CKSObList<Entry> list;
    list.resize(300, 200);
    Recorder recorder;
    list.Bind(&entries, COLUMNS, recorder.Callback());
    // Binding an empty array sets up the columns and headings at once, without any rows.
    EXPECT_EQ(list.model()->rowCount(), 0);
    EXPECT_EQ(list.model()->columnCount(), 3);
    EXPECT_EQ(list.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Status / Error"));
    EXPECT_EQ(list.header()->sectionSize(1), 70);

    entries.Add(new Entry{"Started"});
    entries.Add(new Entry{"Sent"});
    entries.Add(new Entry{"Received"});
    // The rows wait for the owner's sync.
    EXPECT_EQ(list.model()->rowCount(), 0);
    list.SyncItemCount();
    ASSERT_EQ(list.model()->rowCount(), 3);

    Paint(list);
    std::vector<std::pair<std::string, int>> drawn;
    for (const Drawn& d : recorder.drawn)
        drawn.emplace_back(d.name, d.column);
    // The order in which cells are painted is not part of the contract, so the records are sorted.
    // Three entries in three columns give nine of them.
    std::sort(drawn.begin(), drawn.end());
    const std::vector<std::pair<std::string, int>> expected = {
        {"Received", 0}, {"Received", 1}, {"Received", 2}, {"Sent", 0},    {"Sent", 1},
        {"Sent", 2},     {"Started", 0},  {"Started", 1},  {"Started", 2},
    };
    EXPECT_EQ(drawn, expected);
    // Each cell is as wide as its column.
    for (std::size_t i = 0; i < recorder.drawn.size(); ++i)
        EXPECT_EQ(recorder.cells[i].width(), COLUMNS[recorder.drawn[i].column].width);

    // The oldest row goes, as in the event list's limit.
    entries.RemoveAt(0);
    // After a removal the array is shorter than the row count the list still has. The sync comes
    // before the next paint, so that no row stands for an entry that is gone.
    list.SyncItemCount();
    EXPECT_EQ(list.model()->rowCount(), 2);
    recorder.drawn.clear();
    Paint(list);
    for (const Drawn& d : recorder.drawn)
        EXPECT_NE(d.name, "Started");

    entries.SetSize(0);
    list.SyncItemCount();
    EXPECT_EQ(list.model()->rowCount(), 0);
}

TEST(ObjectList, HoleInTheArrayDrawsNothing)
{
    CKSArray<Entry> entries;
    entries.Add(new Entry{"first"});
    entries.Add(static_cast<Entry*>(nullptr));
    entries.Add(new Entry{"third"});
    CKSObListView<Entry> list;
    list.resize(300, 200);
    Recorder recorder;
    list.Bind(&entries, COLUMNS, recorder.Callback());
    // The array was filled before Bind, so its rows are there without a sync. The null element
    // still counts as a row.
    EXPECT_EQ(list.model()->rowCount(), 3);
    Paint(list);
    // Two real entries in three columns give six calls. The callback takes a reference, so it must
    // not be called for the null element.
    EXPECT_EQ(recorder.drawn.size(), 6u);
}

TEST(ObjectList, SelectedRowIsDrawnInHighlightColours)
{
    CKSArray<Entry> entries;
    entries.Add(new Entry{"plain"});
    entries.Add(new Entry{"chosen"});
    CKSObListView<Entry> list;
    list.resize(300, 200);
    Recorder recorder;
    list.Bind(&entries, COLUMNS, recorder.Callback());
    list.SetItemSelection(1, true, true);
    list.show();
    list.setFocus();
    // The expected pens come from the palette's Active group, so the list is shown and given the
    // focus before it paints.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Showing the list can already have painted it, so the records start afresh here.
    recorder.drawn.clear();
    Paint(list);
    const QPalette palette = list.palette();
    // The loop checks nothing when nothing is drawn; these flags make sure that both kinds of row
    // were seen.
    bool sawPlain = false;
    bool sawChosen = false;
    for (const Drawn& d : recorder.drawn) {
        if (d.name == "chosen") {
            sawChosen = true;
            EXPECT_EQ(d.pen, palette.color(QPalette::Active, QPalette::HighlightedText));
        } else {
            sawPlain = true;
            EXPECT_EQ(d.pen, palette.color(QPalette::Active, QPalette::Text));
        }
    }
    EXPECT_TRUE(sawPlain && sawChosen);
}

// A field list that hears which row the user picked.
class CPickedList : public CKSObListView<Entry>
{
public:
    std::vector<int> m_picked;

protected:
    void OnItemChanged(int row) override { m_picked.push_back(row); }
};

TEST(ObjectList, SetItemSelectionAndPicks)
{
    CKSArray<Entry> entries;
    for (const char* name : {"a", "b", "c", "d"})
        entries.Add(new Entry{name});
    CPickedList list;
    list.resize(300, 200);
    list.Bind(&entries, COLUMNS);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Reads the rows back from the selection model in ascending order, whatever the order of
    // selecting. The bound 4 is the number of entries added above.
    auto selected = [&] {
        std::vector<int> rows;
        for (int row = 0; row < 4; ++row)
            if (list.selectionModel()->isRowSelected(row))
                rows.push_back(row);
        return rows;
    };

    // Selecting a row adds to the selection, so row 1 stays when row 3 is chosen.
    list.SetItemSelection(1, true, false);
    list.SetItemSelection(3, true, false);
    EXPECT_EQ(selected(), (std::vector<int>{1, 3}));
    list.SetItemSelection(1, false, false);
    EXPECT_EQ(selected(), (std::vector<int>{3}));
    // Row 9 does not exist, and the call must leave the selection as it was.
    list.SetItemSelection(9, true, true);
    EXPECT_EQ(selected(), (std::vector<int>{3}));

    // A list that allows one row keeps only the newest.
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.SetItemSelection(0, true, true);
    EXPECT_EQ(selected(), (std::vector<int>{0}));

    // Only the picks made by the click below are to be counted, not anything heard during the
    // calls above.
    list.m_picked.clear();
    // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
    // list. It lands in column 1, which shows that a click outside the first column picks the row
    // too.
    const QRect third = list.visualRect(list.model()->index(2, 1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(selected(), (std::vector<int>{2}));
    EXPECT_EQ(list.m_picked, (std::vector<int>{2}));
}

} // namespace
