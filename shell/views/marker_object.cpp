/*
 * Packs a form field's definition into the character format of one object character, reads it
 * back, and paints that character as a small framed symbol. MarkerFormat writes the properties
 * that MarkerFromFormat later reads, while WithoutMarker strips them again. CMarkerRenderer is
 * called by the document's layout, first for a marker's size and then to draw it; both steps take
 * the symbol from the same helper.
 */
#include "shell/views/marker_object.h"

#include "foundation/ui/qt_text.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

namespace {

// A property added here must also be written in MarkerFormat, read in MarkerFromFormat and cleared
// in WithoutMarker.
enum MarkerProperty : int
{
    MARKER_ID = QTextFormat::UserProperty + 1,
    MARKER_KIND,
    MARKER_SYMBOL,
    MARKER_BYTES,
};

// The box around the symbol, in parts of the line's height, so that it keeps its proportions on the screen and
// on a printer's finer pages.
constexpr qreal PADDING = 0.2;
constexpr qreal FRAME = 0.07;
constexpr qreal CORNER = 0.15;
constexpr qreal MINIMUM_WIDTH = 0.8;
const QColor QUESTION_COLOR(0x00, 0x80, 0x00);
const QColor RESPONSE_COLOR(0x00, 0x00, 0x80);
const QColor BOX_FILL(0xF4, 0xF4, 0xE8);

} // namespace

CMarkerObject::CMarkerObject(std::int16_t kind, std::string symbol, std::vector<std::uint8_t> bytes)
    : m_kind(kind), m_symbol(std::move(symbol)), m_bytes(std::move(bytes))
{
}

QTextCharFormat MarkerFormat(int id, const CMarkerObject& object)
{
    QTextCharFormat format;
    format.setObjectType(MARKER_OBJECT_TYPE);
    format.setProperty(MARKER_ID, id);
    format.setProperty(MARKER_KIND, static_cast<int>(object.GetKind()));
    format.setProperty(MARKER_SYMBOL, QByteArray::fromStdString(object.GetSymbol()));
    // GetBytes returns by value, so this local keeps the buffer alive while QByteArray copies it.
    const std::vector<std::uint8_t> bytes = object.GetBytes();
    format.setProperty(MARKER_BYTES,
                       QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    return format;
}

bool IsMarkerFormat(const QTextFormat& format)
{
    return format.objectType() == MARKER_OBJECT_TYPE;
}

int MarkerId(const QTextFormat& format)
{
    // Without the type check an ordinary format would yield 0, as intProperty does for a missing
    // property.
    return IsMarkerFormat(format) ? format.intProperty(MARKER_ID) : -1;
}

// Does not check the type: a format without these properties gives kind 0, an empty symbol and no
// bytes.
CMarkerObject MarkerFromFormat(const QTextFormat& format)
{
    const QByteArray bytes = format.property(MARKER_BYTES).toByteArray();
    return CMarkerObject(static_cast<std::int16_t>(format.intProperty(MARKER_KIND)),
                         format.property(MARKER_SYMBOL).toByteArray().toStdString(),
                         std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

QTextCharFormat WithoutMarker(QTextCharFormat format)
{
    for (int property :
         {static_cast<int>(QTextFormat::ObjectType), static_cast<int>(MARKER_ID), static_cast<int>(MARKER_KIND),
          static_cast<int>(MARKER_SYMBOL), static_cast<int>(MARKER_BYTES)})
        format.clearProperty(property);
    return format;
}

// The document becomes the parent and deletes the renderer. The handler is registered with the
// layout the document has now; a layout set later would need its own registration.
CMarkerRenderer::CMarkerRenderer(QTextDocument& document, SymbolLookup lookup)
    : QObject(&document), m_lookup(std::move(lookup))
{
    document.documentLayout()->registerHandler(MARKER_OBJECT_TYPE, this);
}

QString CMarkerRenderer::Symbol(const QTextFormat& format) const
{
    // The lookup comes first because the format holds the symbol only as it was when the format
    // was built.
    if (m_lookup)
        if (const std::string* symbol = m_lookup(MarkerId(format)))
            return ToQString(*symbol);
    return ToQString(format.property(MARKER_SYMBOL).toByteArray().toStdString());
}

QSizeF CMarkerRenderer::intrinsicSize(QTextDocument* document, int, const QTextFormat& format)
{
    // Measured on the device the text is laid out for: the screen, or the printer while printing.
    QPaintDevice* device = document ? document->documentLayout()->paintDevice() : nullptr;
    const QFont font = format.toCharFormat().font();
    const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    const qreal height = metrics.height();
    const qreal width = metrics.horizontalAdvance(Symbol(format)) + 2 * (PADDING + FRAME) * height;
    // At a height of 20, padding and frame add 10.8 to the symbol's width; an empty symbol would
    // give 10.8, so the minimum of 16 applies.
    return {std::max(width, height * MINIMUM_WIDTH), height};
}

void CMarkerRenderer::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format)
{
    const bool question = format.intProperty(MARKER_KIND) == TARGET_QUESTION;
    const QColor ink = question ? QUESTION_COLOR : RESPONSE_COLOR;
    // A height of 20 gives a line of 1.4; at 10 the share would be 0.7, so 1.0 is used.
    const qreal frame = std::max<qreal>(1.0, rect.height() * FRAME);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ink, frame));
    painter->setBrush(BOX_FILL);
    // The pen is centred on the outline, so insetting by half its width keeps the whole stroke
    // inside the rectangle.
    painter->drawRoundedRect(rect.adjusted(frame / 2, frame / 2, -frame / 2, -frame / 2), rect.height() * CORNER,
                             rect.height() * CORNER);
    QFont font = format.toCharFormat().font();
    font.setBold(question);
    painter->setFont(font);
    painter->setPen(ink);
    painter->drawText(rect, Qt::AlignCenter, Symbol(format));
    painter->restore();
}
