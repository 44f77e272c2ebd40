#include "foundation/html_text.h"

#include "foundation/text_search.h"
#include "platform/core/format.h"

#include <optional>

namespace {

constexpr std::string_view LINK_START = "http://";
constexpr std::size_t MAX_LINK_LENGTH = 100;
constexpr int TAB_STOP = 6;

bool IsAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A link ends at a blank, a control character or a byte above ASCII, and before any character that would
// end the attribute it is written into.
bool EndsLink(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x21 || byte > 0x7F || c == '"' || c == '<' || c == '>';
}

std::string_view LinkAt(std::string_view text, std::size_t start)
{
    std::string_view url = text.substr(start, MAX_LINK_LENGTH);
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (EndsLink(url[i])) {
            url = url.substr(0, i);
            break;
        }
    }
    // Punctuation after a link, such as a full stop or a closing parenthesis, is no part of it.
    while (!url.empty() && !IsAsciiAlnum(url.back()))
        url.remove_suffix(1);
    return url;
}

} // namespace

std::string TextToHtml(std::string_view text, int* column)
{
    std::string html;
    int col = column ? *column : 0;
    // Found once per link: the search from the current position stands until that link is written.
    std::optional<int> nextLink;
    for (std::size_t i = 0; i < text.size();) {
        if (!nextLink)
            nextLink = FindSubstring(LINK_START, text, static_cast<int>(i), false);
        if (*nextLink == static_cast<int>(i)) {
            const std::string_view url = LinkAt(text, i);
            html += Sprintf("<a href=\"%s\">%s</a>", url, url);
            col += static_cast<int>(url.size());
            i += url.size();
            nextLink.reset();
            continue;
        }

        const char c = text[i];
        switch (c) {
        case '\t':
            if (column) {
                const int spaces = TAB_STOP - ((col % TAB_STOP) + TAB_STOP) % TAB_STOP;
                for (int n = 0; n < spaces; ++n)
                    html += "&nbsp;";
                col += spaces;
            } else {
                html += "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
            }
            break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            [[fallthrough]];
        case '\n':
            col = 0;
            html += "<br>";
            break;
        case ' ':
            ++col;
            // Browsers fold runs of spaces; only the last of a run may stay a plain space.
            html += i + 1 == text.size() || text[i + 1] == ' ' ? "&nbsp;" : " ";
            break;
        case '<':
            ++col;
            html += "&lt;";
            break;
        case '>':
            ++col;
            html += "&gt;";
            break;
        default:
            ++col;
            html += c;
            break;
        }
        ++i;
    }
    if (column)
        *column = col;
    return html;
}
