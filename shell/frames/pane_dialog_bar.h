#pragma once
// The dialog bar across the top of a work pane: lines of dark gray label bands, each label standing over the
// control it names (a tool bar, an edit field, a combo box). A label without a control stands at a fixed place in
// its band, over part of the control before it. The bar lays itself out with Qt layouts, so other fonts and
// scales move the labels with their controls.

#include <QWidget>

#include <string>
#include <vector>

class QHBoxLayout;
class QPainter;
class QSpacerItem;
class QVBoxLayout;

class CPaneDialogBar : public QWidget
{
public:
    explicit CPaneDialogBar(QWidget* parent);

    // Starts a new line of labels and controls.
    void AddLine();
    // A label over a control of the current line; the control is owned by the bar from now on. The label box is
    // at least width pixels wide (at 96 dots an inch). Given an x, the label and its control stand at least x
    // pixels from the band's left edge, while the bar is wide enough; else they follow the control before them.
    void AddLabel(const std::string& caption, bool small, int width, QWidget* control, int x = -1);
    // A label of the current line that names no control, x pixels from the band's left edge.
    void AddCaption(const std::string& caption, bool small, int x, int width);

private:
    class CLine;

    struct Label
    {
        std::string caption;
        bool small = false;
        int line = 0;
        int width = 0;
        QWidget* control = nullptr;
        int x = 0; // only for a label without a control
    };

    // Draws the band of a line and the captions that stand in it.
    void PaintLine(QPainter& painter, int line, int width) const;
    int BandHeight() const;
    int Scaled(int pixels) const;

    // The control last placed on the current line, where its column starts, and the room after it.
    struct Column
    {
        QWidget* control = nullptr;
        int x = 0;
        QSpacerItem* gap = nullptr;
    };

    QVBoxLayout* m_lines;
    QHBoxLayout* m_current = nullptr;
    Column m_lastColumn;
    std::vector<Label> m_labels;
    std::vector<QWidget*> m_lineWidgets;
};
