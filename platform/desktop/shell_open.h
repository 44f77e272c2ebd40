#pragma once
// Opens a file with the program that the desktop chooses for it, or a web address in the browser.

#include <functional>
#include <string>

// A text with a scheme ("https://...", "mailto:...") is an address; anything else is a path, in the system's
// bytes. False when the desktop could not start to open it. The desktop's opener may only find out later that no
// program took it (none is set, or the one set failed to start); notOpened is called then, from the event loop.
bool OpenInShell(const std::string& pathOrUrl, std::function<void()> notOpened = {});
