/*
 * Shows the state of a running operation in the panes of a status bar and keeps a stack of earlier
 * states. Calls change m_current; Layout then turns its mask into pane visibility, and
 * UpdateDisplay turns its texts and numbers into what the panes show. Until Create has made the
 * widgets, and after the owner has deleted them, the guarded pointers are null and state changes
 * are kept without being drawn. The overwrite text is no part of the state, so pushing and popping
 * leave it alone.
 */
#include "foundation/ui/progress_status_bar.h"

#include "foundation/ui/qt_text.h"
#include "platform/core/format.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>
#include <climits>

namespace {

constexpr int PANE_MESSAGE_INDEX = 0;
constexpr int PANE_PROGRESS_INDEX = 1;
constexpr int PANE_COUNTER_INDEX = 2;
constexpr int PANE_OVERWRITE_INDEX = 4;

// The room of the fixed panes at 96 dots an inch; the message pane takes the rest.
constexpr std::array<int, CProgressStatusBar::PANE_COUNT> PANE_WIDTHS = {0, 100, 80, 60, 31};
// Indexed by pane like PANE_WIDTHS, so both tables must keep the order of the index constants.
constexpr std::array<std::uint32_t, CProgressStatusBar::PANE_COUNT> PANE_BITS = {
    PANE_MESSAGE, PANE_PROGRESS, PANE_COUNTER, PANE_SPARE, PANE_OVERWRITE};

int ToInt(long value)
{
    // A long can be wider than the int that QProgressBar takes; values out of range stop at the
    // int limits instead of wrapping.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

} // namespace

QStatusBar* CProgressStatusBar::Create(QWidget* owner)
{
    auto* bar = new QStatusBar(owner);
    bar->setObjectName(QString::number(0xE801));
    const double scale = bar->logicalDpiX() / 96.0;

    for (int pane = 0; pane < PANE_COUNT; ++pane) {
        QWidget* widget = nullptr;
        if (pane == PANE_PROGRESS_INDEX) {
            auto* progress = new QProgressBar(bar);
            progress->setObjectName(QStringLiteral("1"));
            progress->setTextVisible(false);
            progress->setRange(0, 1);
            progress->setValue(0);
            m_progressBar = progress;
            widget = progress;
        } else {
            auto* label = new QLabel(bar);
            label->setObjectName(QStringLiteral("pane%1").arg(pane));
            label->setTextFormat(Qt::PlainText);
            if (pane != PANE_MESSAGE_INDEX)
                label->setAlignment(Qt::AlignCenter);
            // The progress bar's entry stays null, so PaneText returns an empty text for that
            // pane.
            m_labels[static_cast<std::size_t>(pane)] = label;
            widget = label;
        }
        if (pane == PANE_MESSAGE_INDEX) {
            // A long message must not widen the frame.
            widget->setMinimumWidth(1);
            bar->addWidget(widget, 1);
        } else {
            // At 120 dots an inch the scale is 1.25: 100 becomes 125 and 31 becomes 38, the
            // fraction dropped.
            widget->setFixedWidth(static_cast<int>(PANE_WIDTHS[static_cast<std::size_t>(pane)] * scale));
            bar->addPermanentWidget(widget);
        }
    }
    m_bar = bar;
    // New labels are empty, so the remembered texts must be too; otherwise SetPaneTextIfChanged
    // would take an old text as already shown.
    m_shownTexts = {};
    if (auto* frame = qobject_cast<QMainWindow*>(owner))
        frame->setStatusBar(bar);
    UpdateDisplay();
    Layout();
    bar->show();
    return bar;
}

QWidget* CProgressStatusBar::Pane(int pane) const
{
    if (pane == PANE_PROGRESS_INDEX)
        return m_progressBar;
    if (pane < 0 || pane >= PANE_COUNT)
        return nullptr;
    return m_labels[static_cast<std::size_t>(pane)];
}

std::string CProgressStatusBar::PaneText(int pane) const
{
    if (pane < 0 || pane >= PANE_COUNT || !m_labels[static_cast<std::size_t>(pane)])
        return {};
    return FromQString(m_labels[static_cast<std::size_t>(pane)]->text());
}

void CProgressStatusBar::Layout()
{
    if (!m_bar)
        return;
    // The message pane always takes the room that the others leave.
    for (int pane = PANE_PROGRESS_INDEX; pane < PANE_COUNT; ++pane)
        if (QWidget* widget = Pane(pane))
            widget->setVisible((m_current.m_paneMask & PANE_BITS[static_cast<std::size_t>(pane)]) != 0);
}

void CProgressStatusBar::UpdateDisplay()
{
    // "Load" and "Read" give "Load: Read"; if either is empty, the other stands alone.
    const bool both = !m_current.m_message.empty() && !m_current.m_step.empty();
    SetPaneTextIfChanged(PANE_MESSAGE_INDEX, m_current.m_message + (both ? ": " : "") + m_current.m_step);
    // A counter that is switched off keeps its old text until a state with its bit is displayed. A
    // negative maximum means no range and clears the text.
    if (m_current.m_paneMask & PANE_COUNTER)
        SetPaneTextIfChanged(PANE_COUNTER_INDEX, m_current.m_maximum < 0
                                                     ? std::string()
                                                     : Sprintf("%ld / %ld", m_current.m_position, m_current.m_maximum));
    // Position 12 in a range up to 10 stops the bar at 10, while the counter still says 12 / 10.
    if ((m_current.m_paneMask & PANE_PROGRESS) && m_current.m_position >= 0 && m_progressBar)
        m_progressBar->setValue(
            std::clamp(ToInt(m_current.m_position), m_progressBar->minimum(), m_progressBar->maximum()));
}

void CProgressStatusBar::SetPaneTextIfChanged(int pane, const std::string& text)
{
    const auto index = static_cast<std::size_t>(pane);
    if (!m_labels[index] || m_shownTexts[index] == text)
        return;
    // Remembered only once a label is there to take it, so the comparison above is with what is
    // really shown.
    m_shownTexts[index] = text;
    m_labels[index]->setText(ToQString(text));
}

void CProgressStatusBar::SetPaneMask(std::uint32_t mask)
{
    m_current.m_paneMask = mask;
    Layout();
    UpdateDisplay();
}

void CProgressStatusBar::SetOverwriteIndicator(bool overwrite)
{
    SetPaneTextIfChanged(PANE_OVERWRITE_INDEX, overwrite ? "OVR" : "");
}

void CProgressStatusBar::PushStatus(const std::string& message, std::uint32_t paneMask, long maximum)
{
    // The whole state is saved, but step and position carry on into the new state until another
    // call replaces them.
    m_stack.push_back(m_current);
    m_current.m_message = message;
    m_current.m_paneMask = paneMask;
    m_current.m_maximum = maximum;
    Layout();
    UpdateDisplay();
}

void CProgressStatusBar::PopStatus()
{
    // An unpaired pop keeps the display as it is rather than inventing a state.
    if (m_stack.empty())
        return;
    m_current = m_stack.back();
    m_stack.pop_back();
    Layout();
    UpdateDisplay();
}

void CProgressStatusBar::SetPos(long position)
{
    // A negative position means no change.
    if (position >= 0)
        m_current.m_position = position;
    UpdateDisplay();
}

void CProgressStatusBar::StartProgress(long maximum)
{
    m_current.m_maximum = maximum;
    m_current.m_position = 0;
    // The full range, so that long runs fill the bar in step with the counter. A range of 0 to 0 would make
    // Qt show a busy bar, so an empty or cleared range keeps one step.
    if (m_progressBar) {
        m_progressBar->setRange(0, std::max(1, ToInt(maximum)));
        m_progressBar->setValue(0);
    }
}

void CProgressStatusBar::SetStatus(const std::string& step, long position, long maximum)
{
    m_current.m_step = step;
    if (position >= 0)
        SetPos(position);
    // A maximum of -1 clears the counter and empties the bar; anything lower keeps the running
    // range, so SetStatus(step, -1, -2) changes only the step.
    if (maximum >= -1)
        StartProgress(maximum);
    // StartProgress does not touch the counter's text, so it is brought up to date here.
    UpdateDisplay();
}

void CProgressStatusBar::ClearStatus()
{
    // Leaves an empty counter and an empty bar with the range 0 to 1; message and mask stay.
    SetStatus("", 0, -1);
}
