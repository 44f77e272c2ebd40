#pragma once
// Helpers for the program's rich-text controls (QTextEdit): writing coloured text, reading ranges and
// finding the character under the mouse, with positions counted as the program's texts count them.
//
// Qt keeps a line break as one character; the program's texts hold CR LF, and their positions count both.
// Every break that these helpers write remembers which bytes it stands for (CR LF, or a single LF or CR), so
// positions and the text read back agree with the text written; a break typed by the user is a CR LF. An
// embedded object is one character and reads as one blank. All mapping goes through ToProgramPosition and
// ToQtPosition. Colours are 0x00BBGGRR.
//
// Writing and colouring add no undo steps: colouring joins the last step (or none when there is none), and
// writing text clears the undo history, which would no longer fit the text. Colouring leaves the document's
// modified flag as it was, and changes only the colour, so embedded objects survive.

#include "foundation/rich_text.h"

#include <QColor>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QPoint;
class QTextDocument;
class QTextEdit;

QColor ColorFromRgbNumber(std::uint32_t colour);

long ToProgramPosition(const QTextDocument& document, int qtPosition);
// A position inside a CR LF maps to the break.
int ToQtPosition(const QTextDocument& document, long position);
// ToProgramPosition of many positions, given in ascending order, in one pass over the text.
std::vector<long> ToProgramPositions(const QTextDocument& document, std::span<const int> ascending);
long GetRichEditTextLength(const QTextEdit& control);

// Replaces all text.
void SetRichEditText(QTextEdit& control, const std::string& text);
// Appends the text to the log when one is given; with a control, appends it at the end in the colour and leaves
// it selected.
void AppendRichEditText(std::string* log, QTextEdit* control, std::uint32_t colour, const std::string& text);
void SetRichEditRangeColor(QTextEdit& control, long start, long end, std::uint32_t colour);
std::string GetRichEditTextRange(const QTextEdit& control, long start, long end);
// The character under the point (viewport coordinates), or the nearest one.
long GetRichEditCharFromPos(const QTextEdit& control, const QPoint& point);
// Hides the selection's highlight, or shows it again; the selection itself stays.
void HideRichEditSelection(QTextEdit& control, bool hide);

// The engine's view of a QTextEdit.
class CTextEditRichText : public RichText
{
public:
    explicit CTextEditRichText(QTextEdit& control) : m_control(control) {}

    long GetTextLength() const override;
    void AppendText(std::uint32_t colour, const std::string& text) override;
    std::string GetTextRange(long start, long end) const override;
    void SetRangeColor(long start, long end, std::uint32_t colour) override;
    void Clear() override;
    void SetCaret(long position) override;

private:
    QTextEdit& m_control;
};
