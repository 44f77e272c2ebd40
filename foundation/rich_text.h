#pragma once
// A rich-text control as the engine reads and writes it without knowing the widget: the form's labels are read
// from the editor's text, and composing shows the coloured pieces of a message in a preview. Positions and texts
// are those of the program's texts: a line break is CR LF and counts as two characters, and each embedded marker
// is one character. Colours are 0x00BBGGRR (0x0000FF is red).

#include <cstdint>
#include <string>

class RichText
{
public:
    virtual ~RichText() = default;
    // The length of the whole text.
    virtual long GetTextLength() const = 0;
    // Appends the text at the end in the colour; the appended text is left selected.
    virtual void AppendText(std::uint32_t colour, const std::string& text) = 0;
    // The characters from start up to end (end excluded), limited to the text; empty when start is not below end.
    virtual std::string GetTextRange(long start, long end) const = 0;
    // Changes only the colour of the range.
    virtual void SetRangeColor(long start, long end, std::uint32_t colour) = 0;
    // Removes all text.
    virtual void Clear() = 0;
    // Puts the caret at the position, with nothing selected.
    virtual void SetCaret(long position) = 0;
};
