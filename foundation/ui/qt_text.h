#pragma once
// Where the program's Windows-1252 texts meet Qt's strings. Paths are not texts: they go through
// QFile::encodeName and QFile::decodeName.

#include <QString>

#include <string>
#include <string_view>

QString ToQString(std::string_view text);
// A character that the code page lacks becomes '?'.
std::string FromQString(const QString& text);
