/*
 * Turns a range of the form's document into pieces, writes pieces as clipboard data and reads them
 * back. The pieces keep the document's order. The binary layout is a version and a count, then for
 * each piece a flag followed by either the marker's kind, symbol and bytes or the text. The stream
 * carries no field names, so writer and reader must agree on order and widths, and a change of
 * layout calls for another FORM_TEXT_VERSION.
 */
#include "shell/views/form_edit_clipboard.h"

#include <QDataStream>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

namespace {

constexpr const char* FORM_TEXT_MIME = "application/x-quorin-form-text";
constexpr quint32 FORM_TEXT_VERSION = 1;
constexpr const char* MARKER_PLAIN_TEXT = "#";

// Joins text to a text piece before it, so "ab", a break and "cd" become the single piece
// "ab\ncd". Empty text adds no piece.
void AppendText(std::vector<FormPiece>& pieces, const QString& text)
{
    if (text.isEmpty())
        return;
    if (!pieces.empty() && !pieces.back().marker)
        pieces.back().text += text;
    else
        pieces.push_back({text, std::nullopt});
}

} // namespace

std::vector<FormPiece> ReadFormPieces(const QTextDocument& document, int start, int end,
                                      const std::function<const CMarkerObject*(int id)>& lookup)
{
    std::vector<FormPiece> pieces;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the range. With start 5, end 12 and a fragment at 3 of length
            // 6, from is 5 and to is 9, so mid(2, 4) takes four characters.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from >= to)
                continue;
            const QString text = fragment.text().mid(from - fragment.position(), to - from);
            const QTextCharFormat format = fragment.charFormat();
            if (!IsMarkerFormat(format)) {
                AppendText(pieces, text);
                continue;
            }
            // Neighbouring characters of equal format share a fragment, so one fragment can hold
            // several markers, each giving its own piece. Other characters that carry a marker's
            // format count as text.
            for (QChar character : text) {
                if (character != QChar(OBJECT_REPLACEMENT)) {
                    AppendText(pieces, QString(character));
                    continue;
                }
                const CMarkerObject* current = lookup ? lookup(MarkerId(format)) : nullptr;
                pieces.push_back({{}, current ? *current : MarkerFromFormat(format)});
            }
        }
        // The break after the block, when it lies inside the range.
        const int breakPosition = block.position() + block.length() - 1;
        // A block's length includes its break: a block at 10 of length 4 has the break at 13,
        // taken only when end is at least 14. The last block has none to copy.
        if (block.next().isValid() && breakPosition >= start && breakPosition < end)
            AppendText(pieces, QStringLiteral("\n"));
    }
    return pieces;
}

QMimeData* FormPiecesToMime(const std::vector<FormPiece>& pieces)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    QString plain;
    out << FORM_TEXT_VERSION << static_cast<quint32>(pieces.size());
    for (const FormPiece& piece : pieces) {
        out << static_cast<bool>(piece.marker);
        if (piece.marker) {
            const std::vector<std::uint8_t> image = piece.marker->GetBytes();
            // The casts fix the widths that FormPiecesFromMime reads back, so a kind written as
            // qint16 must be read as qint16.
            out << static_cast<qint16>(piece.marker->GetKind()) << QByteArray::fromStdString(piece.marker->GetSymbol())
                << QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size()));
            plain += QLatin1String(MARKER_PLAIN_TEXT);
        } else {
            out << piece.text;
            plain += piece.text;
        }
    }
    // Made without a parent, so the caller owns it until passing it on.
    auto* data = new QMimeData;
    data->setData(QLatin1String(FORM_TEXT_MIME), bytes);
    data->setText(plain);
    return data;
}

bool HasFormPieces(const QMimeData& data)
{
    return data.hasFormat(QLatin1String(FORM_TEXT_MIME));
}

std::optional<std::vector<FormPiece>> FormPiecesFromMime(const QMimeData& data)
{
    if (!HasFormPieces(data))
        return std::nullopt;
    QDataStream in(data.data(QLatin1String(FORM_TEXT_MIME)));
    quint32 version = 0;
    quint32 count = 0;
    in >> version >> count;
    if (version != FORM_TEXT_VERSION)
        return std::nullopt;
    std::vector<FormPiece> pieces;
    // The status ends the loop after the first short read, so a count larger than the data holds
    // does not keep adding pieces.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        bool marker = false;
        in >> marker;
        if (marker) {
            qint16 kind = 0;
            QByteArray symbol;
            QByteArray image;
            in >> kind >> symbol >> image;
            pieces.push_back(
                {{}, CMarkerObject(kind, symbol.toStdString(), std::vector<std::uint8_t>(image.begin(), image.end()))});
        } else {
            QString text;
            in >> text;
            pieces.push_back({text, std::nullopt});
        }
    }
    // The last piece may be incomplete after a failed read, so the whole result is dropped and no
    // part of it is pasted.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return pieces;
}
