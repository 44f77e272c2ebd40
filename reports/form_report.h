#pragma once
// The report of one open form: what the program's host calls when the operator opens "Reports", when an
// automation client asks for one, and when a processing cycle regenerates it. Takes from the document its
// database (or a temporary one for a form never locked), the support address of its mail settings and its
// window's status bar.

#include <cstdint>
#include <span>
#include <string>

class CQNDoc;

// Writes the report to path for the listed groups and questions (an empty list: all of them) and returns the
// generator's text, which is empty. Throws CException.
std::string WriteFormReport(CQNDoc& document, const std::string& path, std::span<const long> groups,
                            std::span<const long> questions);
