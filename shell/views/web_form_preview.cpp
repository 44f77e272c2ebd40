/*
 * Shows an HTML form in a text browser, which cannot draw form controls itself. RenderFormControls
 * first swaps each input, select and text area for plain markup that looks like it, reading the
 * tags' attributes with one shared helper, and the dialog then loads the result. The path given
 * with the page is kept only for the button that opens the file outside.
 */
#include "shell/views/web_form_preview.h"

#include "engine/document/engine_host.h"
#include "foundation/ui/qt_text.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* WINDOW_TITLE = "Web Form";
constexpr const char* OPEN_BUTTON = "&Open in Browser";
constexpr const char* PAGE_STYLE = "QTextBrowser { background-color: #FFFFFF; color: #000000; }";
constexpr int WIDTH_CHARACTERS = 90;
constexpr int HEIGHT_LINES = 36;
constexpr double SCREEN_SHARE = 0.9;
constexpr int DEFAULT_FIELD_SIZE = 20;
constexpr int MAX_FIELD_SIZE = 60;
const QString NO_BREAK_SPACE = QStringLiteral("&nbsp;");

// Takes the first attribute of that name in any case, with its value in double quotes, single
// quotes or none. From type="radio" checked, asking for type gives radio, and asking for checked,
// which has no value, gives the name itself; an absent attribute gives a null string.
QString Attribute(const QString& tag, const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"re((?:^|\s)(\w+)\s*(?:=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))?)re"));
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(tag); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // A group that took no part in the match starts at -1, which tells an attribute without a
        // value from one whose value is empty.
        for (int group = 2; group <= 4; ++group)
            if (match.capturedStart(group) >= 0)
                return match.captured(group);
        return name;
    }
    return {};
}

bool HasFlag(const QString& tag, const QString& name)
{
    return !Attribute(tag, name).isEmpty();
}

// A field of the size in characters, its value underlined in a fixed face.
QString FieldPicture(const QString& value, int size)
{
    QString shown = value.toHtmlEscaped();
    // Counted from the value before escaping, so that an entity such as &lt; counts as one
    // character. The value Ann in a field of 5 gets two blanks; a longer value gets none and is
    // shown whole. The blanks are no-break spaces because HTML would fold ordinary ones into one.
    const int blanks = std::max(0, size - static_cast<int>(value.size()));
    for (int i = 0; i < blanks; ++i)
        shown += NO_BREAK_SPACE;
    return QStringLiteral("<span style=\"font-family: monospace; text-decoration: underline; "
                          "background-color: #F4F4F4;\">%1</span>")
        .arg(shown);
}

// A hidden input leaves nothing in the page. A type that is not tested for here, or none at all,
// is drawn as a text field.
QString InputPicture(const QString& tag)
{
    const QString type = Attribute(tag, QStringLiteral("type")).toLower();
    if (type == QLatin1String("hidden"))
        return {};
    if (type == QLatin1String("checkbox"))
        return HasFlag(tag, QStringLiteral("checked")) ? QStringLiteral("<tt>[x]</tt>")
                                                       : QStringLiteral("<tt>[&nbsp;]</tt>");
    if (type == QLatin1String("radio"))
        return HasFlag(tag, QStringLiteral("checked")) ? QStringLiteral("<tt>(o)</tt>")
                                                       : QStringLiteral("<tt>(&nbsp;)</tt>");
    if (type == QLatin1String("submit") || type == QLatin1String("reset") || type == QLatin1String("button")) {
        const QString caption = Attribute(tag, QStringLiteral("value"));
        return QStringLiteral("<tt><b>[&nbsp;%1&nbsp;]</b></tt>")
            .arg(caption.isEmpty() ? type : caption.toHtmlEscaped());
    }
    bool known = false;
    // A missing, non-numeric or non-positive size becomes 20, and a large one is cut, so 80 is
    // drawn as 60.
    int size = Attribute(tag, QStringLiteral("size")).toInt(&known);
    if (!known || size <= 0)
        size = DEFAULT_FIELD_SIZE;
    return FieldPicture(Attribute(tag, QStringLiteral("value")), std::min(size, MAX_FIELD_SIZE));
}

// Shows the first option marked as selected, or else the first of the list. The text goes back as
// it stood in the page, unescaped, so its entities still work; without options the brackets hold
// only the arrow.
QString SelectPicture(const QString& options)
{
    static const QRegularExpression option(QStringLiteral(R"(<option\b([^>]*)>([^<]*))"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString first;
    QString chosen;
    for (QRegularExpressionMatchIterator it = option.globalMatch(options); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString text = match.captured(2).trimmed();
        if (first.isNull())
            first = text;
        if (chosen.isNull() && HasFlag(match.captured(1), QStringLiteral("selected")))
            chosen = text;
    }
    const QString shown = chosen.isNull() ? first : chosen;
    return QStringLiteral("<tt style=\"background-color: #F4F4F4;\">[%1&nbsp;v]</tt>").arg(shown);
}

QString TextAreaPicture(const QString& tag, const QString& text)
{
    bool known = false;
    int rows = Attribute(tag, QStringLiteral("rows")).toInt(&known);
    if (!known || rows <= 0)
        rows = 1;
    QString shown = text;
    // Adds a break for each row beyond the line breaks already in the text: with one of them and 4
    // rows, i runs from 1 to 3 and three breaks follow.
    for (int i = static_cast<int>(text.count(QLatin1Char('\n'))); i < rows; ++i)
        shown += QStringLiteral("<br>");
    return QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"90%\"><tr><td "
                          "style=\"font-family: monospace;\">%1</td></tr></table>")
        .arg(shown);
}

} // namespace

QString RenderFormControls(const QString& page)
{
    // The lazy groups stop at the first closing tag, so two lists on a page are not taken as one,
    // and the dot matches line ends because lists and text areas may span lines. Which group took
    // part tells the control: 1 an input, 2 a list, 3 and 4 a text area.
    static const QRegularExpression control(
        QStringLiteral(R"(<input\b([^>]*)>|<select\b[^>]*>(.*?)</select\s*>|<textarea\b([^>]*)>(.*?)</textarea\s*>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString rendered;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = control.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The markup between the last control and this one is copied unchanged.
        rendered += page.mid(from, match.capturedStart() - from);
        if (match.capturedStart(1) >= 0)
            rendered += InputPicture(match.captured(1));
        else if (match.capturedStart(2) >= 0)
            rendered += SelectPicture(match.captured(2));
        else
            rendered += TextAreaPicture(match.captured(3), match.captured(4));
        from = match.capturedEnd();
    }
    // The rest after the last control, which is the whole page if it has none.
    rendered += page.mid(from);
    return rendered;
}

CWebFormPreview::CWebFormPreview(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(WINDOW_TITLE);
    setModal(false);
    auto* column = new QVBoxLayout(this);
    m_browser = new QTextBrowser(this);
    // A click on a link must not replace the page in this window.
    m_browser->setOpenLinks(false);
    // The page sets its own white background; its text must stay dark on it under any theme.
    m_browser->setStyleSheet(PAGE_STYLE);
    column->addWidget(m_browser, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* open = buttons->addButton(OPEN_BUTTON, QDialogButtonBox::ActionRole);
    // The Close button has the reject role. The window is only hidden, so it can show another page
    // later.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    // The path is read at the click, not when the button is connected, so the page shown last is
    // opened.
    connect(open, &QPushButton::clicked, this, [this] { GetEngineHost().ShellOpen(m_path); });
    column->addWidget(buttons);

    // A page of text, but never more than the screen holds, so the buttons stay in sight.
    const QFontMetrics metrics = fontMetrics();
    QSize size(metrics.averageCharWidth() * WIDTH_CHARACTERS, metrics.height() * HEIGHT_LINES);
    // Each side is limited on its own; without a screen the size stays as computed.
    if (const QScreen* shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * SCREEN_SHARE);
    resize(size);
}

void CWebFormPreview::ShowPage(const std::string& path, const std::string& page)
{
    m_path = path;
    m_browser->setHtml(RenderFormControls(ToQString(page)));
    show();
    // Showing has no effect on a window that is already open behind others, so it is raised and
    // activated as well.
    raise();
    activateWindow();
}
