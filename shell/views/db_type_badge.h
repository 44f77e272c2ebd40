#pragma once
// The small badge that names a question's type where the Data pane marks a question: over a question's group in
// the grid and beside a response field in the field list.

#include <cstdint>

class QPainter;
class QRect;

// Draws the badge of the question type centred vertically at the rectangle's left; nothing for an unknown type.
// The width that it took, 0 for none.
int DrawQuestionTypeBadge(QPainter& painter, const QRect& rect, std::int16_t questionType);
