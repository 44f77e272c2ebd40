#pragma once
// The pieces of a composed message as a rich-text view shows them: each piece is appended in its colour, and a
// span can record where it landed, so that a view can say what lies under the mouse. CQNDoc::ComposeMessage
// builds a message from these pieces.

#include "foundation/ks_array.h"

#include <cstdint>
#include <string>

class RichText;

// Colours of the pieces, 0x00BBGGRR.
enum MessagePartColour : std::uint32_t
{
    COLOUR_NOTE = 0x00FF0000,
    COLOUR_REPLY_KEY = 0x0000FF00,
    COLOUR_FORM_TEXT = 0x00000000,
    COLOUR_VALUE = 0x00004040,
};

// One piece of a composed message in a view: its place in the view's text and its label.
class CMessageSpan
{
public:
    std::int32_t m_start = 0;
    std::int32_t m_end = 0;
    std::string m_label;
    // The same text as the label.
    std::string m_label2;
};

// Appends the text to the body and, in the colour, to the view (either may be null). With a view and a span
// list, a span with the label is recorded for the piece.
void AppendMessagePart(std::string* body, RichText* view, std::uint32_t colour, const std::string& text,
                       CKSArray<CMessageSpan>* spans, const std::string& label);

// "1st", "2nd", "3rd", "4th" ... "11th", "12th", "13th", "21st".
std::string FormatOrdinal(long n);
