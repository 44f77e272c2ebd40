#pragma once
// Turns the plain text of a form or a message into HTML that looks the same in a browser: line breaks, runs
// of spaces, tabs on stops every six characters, and live "http://" links. '&' and '"' are written as they
// stand, so the text may carry HTML of its own.

#include <string>
#include <string_view>

// column, when given, is the number of characters already on the current output line; it sets the tab stops
// and is carried from one call to the next. Without it a tab is five spaces wide.
std::string TextToHtml(std::string_view text, int* column = nullptr);
