/*
 * Converts between Windows-1252 bytes and QString, giving one QChar for each byte on the way in.
 */
#include "foundation/ui/qt_text.h"

#include "platform/core/codepage.h"

QString ToQString(std::string_view text)
{
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    // The unsigned cast keeps bytes from 0x80 up from turning negative where char is signed.
    for (const char c : text)
        result += QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(c))));
    return result;
}

std::string FromQString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}
