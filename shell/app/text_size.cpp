#include "shell/app/quorin_app.h"

#include <QTextCursor>
#include <QTextEdit>

namespace {

constexpr double TWIPS_PER_POINT = 20.0;

} // namespace

void CQuorinApp::ApplyTextSize(QTextEdit& control) const
{
    const double points = m_fontHeight / TWIPS_PER_POINT;
    QFont font = control.document()->defaultFont();
    font.setPointSizeF(points);
    control.document()->setDefaultFont(font);

    QTextCharFormat size;
    size.setFontPointSize(points);
    QTextCursor all(control.document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(size);
    // The caret and selection stay where they were: only a separate cursor touched the text.
}
