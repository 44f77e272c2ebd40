#include "engine/processing/typed_number.h"

#include <cstddef>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The text without the marks that no digit follows.
std::string WithoutLooseMarks(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsNumberMark(text[i])) {
            kept += text[i];
            continue;
        }
        std::size_t next = i + 1;
        while (next < text.size() && IsNumberMark(text[next]))
            ++next;
        if (next < text.size() && IsDigit(text[next]))
            kept += text[i];
    }
    return kept;
}

// The mark that stands for the decimal point in the number; '\0' when none does.
char DecimalMarkOf(std::string_view number, char userMark)
{
    const std::size_t lastPoint = number.rfind('.');
    const std::size_t lastComma = number.rfind(',');
    if (lastPoint != std::string_view::npos && lastComma != std::string_view::npos)
        return lastPoint > lastComma ? '.' : ',';
    const std::size_t at = lastPoint != std::string_view::npos ? lastPoint : lastComma;
    if (at == std::string_view::npos)
        return '\0';
    const char mark = number[at];
    if (number.find(mark) != at)
        return '\0';
    if (mark == userMark)
        return mark;
    std::size_t digits = 0;
    while (at + 1 + digits < number.size() && IsDigit(number[at + 1 + digits]))
        ++digits;
    return digits == 3 ? '\0' : mark;
}

} // namespace

bool IsNumberMark(char c)
{
    return c == '.' || c == ',';
}

std::string PointedNumber(std::string_view digitsAndMarks, char decimalMark)
{
    const std::string number = WithoutLooseMarks(digitsAndMarks);
    const char mark = DecimalMarkOf(number, decimalMark == ',' ? ',' : '.');
    std::string pointed;
    pointed.reserve(number.size());
    for (const char c : number) {
        if (!IsNumberMark(c))
            pointed += c;
        else if (c == mark)
            pointed += '.';
    }
    return pointed;
}
