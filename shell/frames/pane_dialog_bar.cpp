#include "shell/frames/pane_dialog_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor BAND_COLOR(0x80, 0x80, 0x80);
const QColor STRIP_COLOR(0xC0, 0xC0, 0xC0);
const QColor CAPTION_COLOR(0xFF, 0xFF, 0xFF);
constexpr int BAND_PIXELS = 17;
constexpr int CONTROL_GAP = 3;
constexpr int LARGE_GAP = 5;
constexpr int SMALL_GAP = 15;
constexpr int STRIP_WIDTH = 3;
constexpr int CAPTION_INDENT = 5;
constexpr int LARGE_FONT_PIXELS = 18;
constexpr int SMALL_FONT_PIXELS = 14;

QFont CaptionFont(int pixels)
{
    QFont font("Arial Black");
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

// A line of the bar paints its own band and captions, over whatever background a style sheet gives it.
class CPaneDialogBar::CLine : public QWidget
{
public:
    CLine(CPaneDialogBar& bar, int index) : QWidget(&bar), m_bar(bar), m_index(index) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_bar.PaintLine(painter, m_index, width());
    }

private:
    CPaneDialogBar& m_bar;
    int m_index;
};

CPaneDialogBar::CPaneDialogBar(QWidget* parent) : QWidget(parent)
{
    m_lines = new QVBoxLayout(this);
    m_lines->setContentsMargins(0, 0, 0, CONTROL_GAP);
    m_lines->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int CPaneDialogBar::Scaled(int pixels) const
{
    return pixels * logicalDpiY() / 96;
}

int CPaneDialogBar::BandHeight() const
{
    // The band grows with the font, so a larger caption still fits.
    const QFontMetrics metrics(CaptionFont(Scaled(LARGE_FONT_PIXELS)));
    return std::max(Scaled(BAND_PIXELS), metrics.height());
}

void CPaneDialogBar::AddLine()
{
    auto* line = new CLine(*this, static_cast<int>(m_lineWidgets.size()));
    m_current = new QHBoxLayout(line);
    m_current->setContentsMargins(0, BandHeight() + CONTROL_GAP, 0, 0);
    m_current->setSpacing(0);
    m_current->addStretch(1);
    m_lines->addWidget(line);
    m_lineWidgets.push_back(line);
    m_lastColumn = {};
}

void CPaneDialogBar::AddLabel(const std::string& caption, bool small, int width, QWidget* control, int x)
{
    if (!m_current)
        AddLine();
    Label label{caption, small, static_cast<int>(m_lineWidgets.size()) - 1, width, control, 0};
    if (control) {
        control->setParent(m_lineWidgets.back());
        auto* column = new QHBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(control, 0, Qt::AlignLeft | Qt::AlignTop);
        const int gap = Scaled(small ? SMALL_GAP : LARGE_GAP);
        auto* room = new QSpacerItem(gap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        column->addItem(room);
        // Before the stretch that closes the line.
        m_current->insertLayout(m_current->count() - 1, column);
        const QFontMetrics metrics(CaptionFont(Scaled(small ? SMALL_FONT_PIXELS : LARGE_FONT_PIXELS)));
        const int captionWidth = metrics.horizontalAdvance(QString::fromStdString(caption)) + 2 * CAPTION_INDENT;
        control->setMinimumWidth(std::max(control->minimumWidth(), std::min(captionWidth, Scaled(width))));

        int start = 0;
        if (m_lastColumn.control) {
            const int before = std::max(m_lastColumn.control->sizeHint().width(), m_lastColumn.control->minimumWidth());
            start = m_lastColumn.x + before + static_cast<int>(m_lastColumn.gap->sizeHint().width());
            if (x >= 0 && Scaled(x) > start) {
                // The room before the place gives way first when the bar is narrow.
                m_lastColumn.gap->changeSize(Scaled(x) - m_lastColumn.x - before, 0, QSizePolicy::Preferred,
                                             QSizePolicy::Minimum);
                start = Scaled(x);
            }
        }
        m_lastColumn = {control, start, room};
    }
    m_labels.push_back(std::move(label));
}

void CPaneDialogBar::AddCaption(const std::string& caption, bool small, int x, int width)
{
    if (!m_current)
        AddLine();
    m_labels.push_back({caption, small, static_cast<int>(m_lineWidgets.size()) - 1, width, nullptr, x});
}

void CPaneDialogBar::PaintLine(QPainter& painter, int line, int width) const
{
    const int band = BandHeight();
    painter.fillRect(QRect(0, 0, width, band), BAND_COLOR);
    for (const Label& label : m_labels) {
        if (label.line != line)
            continue;
        // A control's place is in the line's coordinates, as is the fixed place of a label without one.
        const int x = label.control ? label.control->x() : Scaled(label.x);
        const int stripTop = label.small ? 6 : 2;
        painter.fillRect(QRect(x, stripTop, STRIP_WIDTH, band - 2 - stripTop), STRIP_COLOR);
        painter.setFont(CaptionFont(Scaled(label.small ? SMALL_FONT_PIXELS : LARGE_FONT_PIXELS)));
        painter.setPen(CAPTION_COLOR);
        const int boxWidth = std::max(Scaled(label.width), label.control ? label.control->width() : 0);
        painter.drawText(QRect(x + CAPTION_INDENT, 0, boxWidth - CAPTION_INDENT, band),
                         Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, QString::fromStdString(label.caption));
    }
}
