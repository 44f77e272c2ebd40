#pragma once
// The text of a form as the engine reads it from the window that shows it (the editor). Positions and texts
// are those of the form's template text: a line break is CR LF and counts as two characters, and each
// marker is one character.

#include <string>

class RichText
{
public:
    virtual ~RichText() = default;
    virtual long GetTextLength() const = 0;
    // The characters from start up to end (end excluded), limited to the text; empty when start is not below end.
    virtual std::string GetTextRange(long start, long end) const = 0;
};
