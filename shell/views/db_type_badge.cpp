/*
 * Finds a question type in one constant table and takes the badge's letters, name and colour from
 * the row found. Measuring and drawing share BadgeFont and the padding, so a width asked for
 * beforehand matches what is drawn, provided the painter carries the font that was measured.
 */
#include "shell/views/db_type_badge.h"

#include "engine/model/target.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// The names are those of the Edit pane's type buttons, which the operator chose the types by.
struct Badge
{
    std::int16_t type;
    const char* text;
    const char* name;
    // Red, green and blue without alpha; a QColor made from a QRgb ignores the alpha byte and is
    // opaque.
    QRgb colour;
};
constexpr Badge BADGES[] = {
    {QTYPE_MULTIPLE_CHOICE, "MC", "Multiple Choice", 0x1F5FA8},
    {QTYPE_SINGLE_CHOICE, "SR", "Single Response", 0x2E7D32},
    {QTYPE_TEXT, "FT", "Fixed Length Text", 0x6A4C93},
    {QTYPE_MEMO, "VT", "Variable Length Text", 0x8E44AD},
    {QTYPE_YESNO, "YN", "Yes or No", 0xB35900},
    {QTYPE_FLOAT, "Fl", "Float", 0x00838F},
    {QTYPE_CURRENCY, "$", "Currency", 0x7A6A00},
};
constexpr int BADGE_PADDING = 3;

// Smaller than the text beside it, and bold.
QFont BadgeFont(QFont font)
{
    font.setBold(true);
    // A 10-point font gives an 8-point badge.
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.8 : font.pointSizeF());
    return font;
}

const Badge* FindBadge(std::int16_t questionType)
{
    for (const Badge& badge : BADGES)
        if (badge.type == questionType)
            return &badge;
    return nullptr;
}

} // namespace

QString QuestionTypeMark(std::int16_t questionType)
{
    const Badge* badge = FindBadge(questionType);
    return badge ? QString::fromLatin1(badge->text) : QString();
}

QString QuestionTypeName(std::int16_t questionType)
{
    const Badge* badge = FindBadge(questionType);
    return badge ? QString::fromLatin1(badge->name) : QString();
}

int QuestionTypeBadgeWidth(const QFont& font, std::int16_t questionType)
{
    const QString text = QuestionTypeMark(questionType);
    if (text.isEmpty())
        return 0;
    // The padding counts on both sides: letters 14 pixels wide make a badge of 20.
    return QFontMetrics(BadgeFont(font)).horizontalAdvance(text) + 2 * BADGE_PADDING;
}

int DrawQuestionTypeBadge(QPainter& painter, const QRect& rect, std::int16_t questionType)
{
    const Badge* badge = FindBadge(questionType);
    if (!badge)
        return 0;
    painter.save();
    const QFont font = BadgeFont(painter.font());
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QString text = QString::fromLatin1(badge->text);
    // At least a pixel stays free above and below. In a rectangle 20 high with a font height of 15
    // the badge is 17 high and starts 1 pixel down.
    const int height = std::min(rect.height() - 2, metrics.height() + 2);
    const int width = metrics.horizontalAdvance(text) + 2 * BADGE_PADDING;
    const QRect box(rect.left(), rect.top() + (rect.height() - height) / 2, width, height);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(badge->colour));
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
    return width;
}
