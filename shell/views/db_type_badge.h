#pragma once
// The small badge that names a question's type where the Data pane marks a question: over a question's group in
// the grid and beside a response field in the field list.

#include <cstdint>

class QFont;
class QPainter;
class QRect;
class QString;

// The badge's letters and the type's name as the Edit pane's type buttons give it; empty for an unknown type.
QString QuestionTypeMark(std::int16_t questionType);
QString QuestionTypeName(std::int16_t questionType);

// The width that the badge takes when drawn in the font; 0 for an unknown type.
int QuestionTypeBadgeWidth(const QFont& font, std::int16_t questionType);

// Draws the badge of the question type centred vertically at the rectangle's left; nothing for an unknown type.
// The width that it took, 0 for none.
int DrawQuestionTypeBadge(QPainter& painter, const QRect& rect, std::int16_t questionType);
