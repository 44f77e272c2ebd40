#pragma once
// Opens a file with the program that the desktop chooses for it, or a web address in the browser.

#include <string>

// A text with a scheme ("https://...", "mailto:...") is an address; anything else is a path, in the system's
// bytes. False when the desktop could not open it.
bool OpenInShell(const std::string& pathOrUrl);
