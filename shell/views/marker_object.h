#pragma once
// The markers of the form editor's text. A marker is one object character (U+FFFC) whose character format
// names it (an id unique within its editor) and keeps the kind, symbol and bytes it was given, so that text
// moved by undo, redo, the clipboard or a drag carries the field definition with it. CMarkerObject is what a
// CQuorinCntrItem reads and writes; CMarkerRenderer draws the symbol in a small box inside the text.
//
// Qt joins equal neighbouring formats into one fragment, and text typed behind a marker inherits its format:
// only a U+FFFC character whose format has the marker type is a marker.

#include "engine/model/marker_item.h"

#include <QObject>
#include <QTextCharFormat>
#include <QTextObjectInterface>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTextDocument;

constexpr int MARKER_OBJECT_TYPE = QTextFormat::UserObject + 1;
constexpr char16_t OBJECT_REPLACEMENT = 0xFFFC;

// The object behind one marker: what the item gave it last.
class CMarkerObject : public MarkerObject
{
public:
    CMarkerObject() = default;
    CMarkerObject(std::int16_t kind, std::string symbol, std::vector<std::uint8_t> bytes);

    std::int16_t GetKind() const override { return m_kind; }
    void SetKind(std::int16_t kind) override { m_kind = kind; }
    void SetSymbol(const std::string& symbol) override { m_symbol = symbol; }
    std::vector<std::uint8_t> GetBytes() const override { return m_bytes; }
    void SetBytes(std::span<const std::uint8_t> bytes) override { m_bytes.assign(bytes.begin(), bytes.end()); }

    const std::string& GetSymbol() const { return m_symbol; }

private:
    std::int16_t m_kind = TARGET_RESPONSE;
    std::string m_symbol;
    std::vector<std::uint8_t> m_bytes;
};

// The format of a marker character: the id and what the object keeps now.
QTextCharFormat MarkerFormat(int id, const CMarkerObject& object);
// True for the format of a marker character.
bool IsMarkerFormat(const QTextFormat& format);
// The id of a marker format; -1 for any other format.
int MarkerId(const QTextFormat& format);
// What a marker format keeps.
CMarkerObject MarkerFromFormat(const QTextFormat& format);
// The format without the marker's type and properties, for text that stands beside a marker.
QTextCharFormat WithoutMarker(QTextCharFormat format);

// Draws the markers of one document. The symbol comes from the lookup (by id), or from the format when the lookup
// gives none.
class CMarkerRenderer : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using SymbolLookup = std::function<const std::string*(int id)>;

    CMarkerRenderer(QTextDocument& document, SymbolLookup lookup);

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;

private:
    QString Symbol(const QTextFormat& format) const;

    SymbolLookup m_lookup;
};
