#pragma once
// The text that a reader sees in an HTML or enriched-text mail. HTML keeps its line structure: breaks and blocks
// end lines, paragraphs are set apart by an empty line, table cells by a tab; scripts and styles are left out.

#include <string>
#include <string_view>

// UTF-8 in, UTF-8 out, lines ending in LF.
std::string HtmlToText(std::string_view html);

// Enriched text (text/enriched) without its formatting commands, its lines joined as a reader sees them.
// UTF-8 in, UTF-8 out, lines ending in LF.
std::string EnrichedToText(std::string_view text);
