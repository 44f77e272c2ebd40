#pragma once
// The form editor's text on the clipboard and in drags: a run of pieces, each a stretch of text or one marker
// with its kind, symbol and bytes, so that pasting (also into another form) gives markers with the same
// definitions. Plain text goes along for other programs, a marker reading as "#".

#include "shell/views/marker_object.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QMimeData;
class QTextCursor;
class QTextDocument;

struct FormPiece
{
    // Breaks are "\n".
    QString text;
    std::optional<CMarkerObject> marker;
};

// The pieces of the document from start to end (Qt positions). The lookup gives the object that a marker id
// stands for now; without one the marker's format tells.
std::vector<FormPiece> ReadFormPieces(const QTextDocument& document, int start, int end,
                                      const std::function<const CMarkerObject*(int id)>& lookup);
QMimeData* FormPiecesToMime(const std::vector<FormPiece>& pieces);
// Null when the data holds no form text.
std::optional<std::vector<FormPiece>> FormPiecesFromMime(const QMimeData& data);
bool HasFormPieces(const QMimeData& data);
