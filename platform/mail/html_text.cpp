/*
 * Turns HTML and enriched-text mail into plain text. For HTML, libxml2 builds a tree, Walk visits
 * its nodes in document order, and CTextWriter turns text, breaks and block edges into lines.
 * Enriched text needs no tree: a single scan drops the commands and joins the lines, keeping count
 * of two nested commands that change how text is treated.
 */
#include "platform/mail/html_text.h"

#include "platform/core/ascii_case.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// An element named here is passed over with everything inside it. The parser is told not to add
// implied elements, so a title may stand outside any head and needs its own entry.
constexpr const char* SKIPPED[] = {"script", "style", "head", "title", "noscript", "template"};
constexpr const char* PARAGRAPHS[] = {"p",          "h1",    "h2", "h3", "h4",  "h5", "h6",
                                      "blockquote", "table", "ul", "ol", "pre", "dl"};
constexpr const char* BLOCKS[] = {"div",   "li",      "tr",       "hr",      "form",   "address", "dt",
                                  "dd",    "section", "article",  "header",  "footer", "nav",     "center",
                                  "aside", "main",    "fieldset", "caption", "figure", "body",    "html"};

// Compares without regard to case, so the lists hold lower-case names only.
bool IsOneOf(const xmlChar* name, const char* const* first, const char* const* last)
{
    for (auto it = first; it != last; ++it)
        if (xmlStrcasecmp(name, reinterpret_cast<const xmlChar*>(*it)) == 0)
            return true;
    return false;
}

// Takes the length from the array's type, so a list can grow without a count to keep in step.
template <std::size_t N>
bool IsOneOf(const xmlChar* name, const char* const (&list)[N])
{
    return IsOneOf(name, list, list + N);
}

// m_out holds finished lines, each with its line end, and m_line the one being built. Outside
// preformatted text a run of blanks is only noted in m_pendingSpace and written as one space when
// the next visible character comes, so none is left at either end of a line. The note outlives a
// call of Text: "a " in one node and " b" in the next give "a b".
class CTextWriter
{
public:
    void Text(std::string_view text, bool preformatted)
    {
        for (char c : text) {
            if (preformatted) {
                if (c == '\r')
                    continue;
                if (c == '\n')
                    Break();
                else
                    Put(c);
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                m_pendingSpace = true;
                continue;
            }
            // A blank before the first character of a line is dropped.
            if (m_pendingSpace && !m_line.empty())
                m_line += ' ';
            m_pendingSpace = false;
            Put(c);
        }
    }
    void Put(char c) { m_line += c; }
    void Tab()
    {
        // The tab separates cells, so the first one on a line gets none: cells a, b and c give a,
        // tab, b, tab, c.
        if (!m_line.empty())
            m_line += '\t';
        m_pendingSpace = false;
    }
    // A line end from <br> or a preformatted break: always a line of its own.
    void Break()
    {
        m_out += m_line;
        m_out += '\n';
        m_line.clear();
        m_pendingSpace = false;
    }
    // A block's edge: the current line ends, if it has anything.
    void EndLine()
    {
        if (!m_line.empty())
            Break();
        m_pendingSpace = false;
    }
    // A paragraph's edge: one empty line between it and its neighbours.
    void Paragraph()
    {
        // After EndLine the output is empty or ends with a line end, so one more makes the empty
        // line. When a paragraph closes and the next one opens, the second call finds the empty
        // line already there and adds nothing.
        EndLine();
        if (!m_out.empty() && !m_out.ends_with("\n\n"))
            m_out += '\n';
    }
    std::string Finish()
    {
        EndLine();
        // Leaves a single line end at the end of the text: "a\n\n\n" becomes "a\n".
        while (m_out.ends_with("\n\n"))
            m_out.pop_back();
        // Hands the text over and leaves the writer without it, so this is the last call on a
        // writer.
        return std::move(m_out);
    }

private:
    std::string m_out;
    std::string m_line;
    bool m_pendingSpace = false;
};

// Walks the tree without recursion, so that no depth of nesting can exhaust the stack.
void Walk(xmlNode* root, CTextWriter& writer)
{
    // An element whose children are being visited. paragraph and block tell which edge to write
    // when it closes; preformatted is the state outside it, put back at that moment.
    struct Open
    {
        xmlNode* node;
        bool paragraph;
        bool block;
        bool preformatted;
    };
    std::vector<Open> open;
    xmlNode* node = root;
    bool preformatted = false;
    while (node || !open.empty()) {
        // A null node means that a list of siblings is used up, so the innermost open element
        // closes and the walk goes on with its next sibling. An element without children comes
        // here at once and still gets its closing edge. For <p>a</p><p>b</p> the writer ends up
        // with "a\n\nb\n\n", which Finish cuts to "a\n\nb\n".
        if (!node) {
            const Open closed = open.back();
            open.pop_back();
            if (closed.paragraph)
                writer.Paragraph();
            else if (closed.block)
                writer.EndLine();
            preformatted = closed.preformatted;
            node = closed.node->next;
            continue;
        }
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content)
                writer.Text(reinterpret_cast<const char*>(node->content), preformatted);
            node = node->next;
            continue;
        }
        const xmlChar* name = node->name;
        // Comments, the document type and other nodes that are neither text nor element give no
        // output.
        if (node->type != XML_ELEMENT_NODE || !name || IsOneOf(name, SKIPPED)) {
            node = node->next;
            continue;
        }
        if (xmlStrcasecmp(name, BAD_CAST "br") == 0) {
            writer.Break();
            node = node->next;
            continue;
        }
        const bool paragraph = IsOneOf(name, PARAGRAPHS);
        const bool block = IsOneOf(name, BLOCKS);
        if (paragraph)
            writer.Paragraph();
        else if (block)
            writer.EndLine();
        else if (xmlStrcasecmp(name, BAD_CAST "td") == 0 || xmlStrcasecmp(name, BAD_CAST "th") == 0)
            writer.Tab();
        open.push_back({node, paragraph, block, preformatted});
        // Inherited by everything inside: text in a <b> within a <pre> keeps its line ends too.
        preformatted = preformatted || xmlStrcasecmp(name, BAD_CAST "pre") == 0;
        node = node->children;
    }
}

struct DocFree
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

} // namespace

std::string HtmlToText(std::string_view html)
{
    if (html.empty())
        return {};
    // NOIMPLIED keeps the parser from adding html and body around a fragment, so the top level may
    // hold several nodes; Walk follows their sibling links. NONET forbids fetching over the
    // network, and HUGE lifts the parser's built-in size limits.
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                        XML_PARSE_HUGE | HTML_PARSE_NOIMPLIED;
    std::unique_ptr<xmlDoc, DocFree> doc(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", options));
    // Without a tree the input is returned as it came, tags included, so that the mail does not
    // appear empty.
    if (!doc)
        return std::string(html);
    CTextWriter writer;
    Walk(doc->children, writer);
    std::string text = writer.Finish();
    // The first paragraph's empty line above it is nobody's.
    while (!text.empty() && text.front() == '\n')
        text.erase(0, 1);
    return text;
}

// Commands vanish, and text inside param vanishes with them, since it is a setting and not
// content: <color><param>red</param>x</color> gives "x". Commands other than nofill and param are
// removed without further effect.
std::string EnrichedToText(std::string_view text)
{
    // A formatting command is a name of at most 60 characters between < and >.
    constexpr std::size_t MAX_COMMAND = 62;
    std::string out;
    out.reserve(text.size());
    int noFill = 0;
    int param = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A doubled < stands for one literal <. It must be tested before the search for a command.
        if (c == '<' && i + 1 < text.size() && text[i + 1] == '<') {
            if (param == 0)
                out += '<';
            ++i;
            continue;
        }
        if (c == '<') {
            const std::size_t close = text.find('>', i);
            // The distance counts the < as well, so 62 allows 61 characters in between: a slash
            // and a name of 60. A < without a > that near is ordinary text.
            if (close != std::string_view::npos && close - i <= MAX_COMMAND) {
                std::string_view name = text.substr(i + 1, close - i - 1);
                const bool ending = name.starts_with('/');
                if (ending)
                    name.remove_prefix(1);
                int* depth = EqualIgnoringCase(name, "nofill")  ? &noFill
                             : EqualIgnoringCase(name, "param") ? &param
                                                                : nullptr;
                // A stray ending command leaves the depth at 0. At -1 the test noFill == 0 below
                // would fail, and lines would stop being joined.
                if (depth)
                    *depth = ending ? std::max(0, *depth - 1) : *depth + 1;
                i = close;
                continue;
            }
        }
        // Stands after the command handling, so that the ending param is still recognised.
        if (param > 0)
            continue;
        if (c == '\n' && noFill == 0) {
            // Outside <nofill> one line end is a blank and n of them are n - 1 line breaks.
            std::size_t run = 1;
            while (i + run < text.size() && text[i + run] == '\n')
                ++run;
            if (run == 1)
                out += ' ';
            else
                out.append(run - 1, '\n');
            // The loop adds the last step itself. For three line ends in a row run is 3, two are
            // written, and i moves on by 2 here and by 1 in the loop.
            i += run - 1;
            continue;
        }
        out += c;
    }
    return out;
}
