#pragma once
// Reads the marks of a number as people type them, in replies and web answers alike. Respondents write
// "1,234.50" and "1.234,50" under any locale, so the marks are told apart by where they stand:
// - when the number holds both '.' and ',', the one that comes last is the decimal mark and the other groups
//   thousands;
// - when it holds one kind of mark more than once, that mark groups thousands;
// - when it holds one mark once, the user's decimal mark is the decimal mark, and the other groups thousands
//   when exactly three digits follow it and is the decimal mark otherwise.
// A mark with no digit after it ends a sentence or a list, not a number.

#include <string>
#include <string_view>

bool IsNumberMark(char c);

// The digits and marks given, as digits with '.' where the decimal mark stands and without the marks that group
// thousands, ready for std::from_chars.
std::string PointedNumber(std::string_view digitsAndMarks, char decimalMark);
