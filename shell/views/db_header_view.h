#pragma once
// The grid's two header rows: above, the column groups ("Status", "State", "Email", "Counts", "User",
// "Hidden", and one group per question, marked with the question's type), each spanning its columns; below,
// the column titles with the sort arrow of the sorted column. Pointing at a header names the column in the
// tool tip and the status bar; a click on either row sorts by the column, a second click the other way.

#include <QHeaderView>

#include <functional>
#include <string>

class CQNDBGridModel;

class CQNDBHeaderView : public QHeaderView
{
public:
    CQNDBHeaderView(CQNDBGridModel& model, QWidget* parent);

    // Called with the column description while the mouse is over a header, and with an empty text when it
    // leaves.
    std::function<void(const std::string&)> m_onStatus;

    QSize sizeHint() const override;
    // The title of the group that the column belongs to.
    std::string GroupTitle(int column) const;
    // The first column of the column's group.
    int GroupStart(int column) const;
    // The last column of the column's group.
    int GroupEnd(int column) const;
    // The width that a question's group needs for its type badge and its name; 0 for the fixed groups.
    int QuestionGroupWidth(int column) const;
    int RowHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    long GroupOf(int column) const;
    // The question over a column group; null for the fixed groups.
    const class CQNQuestion* QuestionOf(int column) const;
    void PaintTitle(QPainter& painter, int column);
    void PaintGroup(QPainter& painter, int first, int last);

    CQNDBGridModel& m_model;
};
