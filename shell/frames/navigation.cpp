#include "shell/frames/navigation.h"

#include "engine/document/quorin_doc.h"
#include "foundation/ui/qt_text.h"
#include "foundation/ui/svg_icon.h"
#include "shell/app/commands.h"

#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr QRgb BANNER_GREY = 0x808080;
constexpr QRgb FRAME_LIGHT = 0xC8C8C8;
constexpr QRgb FRAME_DARK = 0x000000;
constexpr int BANNER_MIN_HEIGHT = 36;
constexpr int BANNER_MARGIN = 12;
constexpr int TITLE_GAP = 6;
constexpr int TEXT_DROP = 2;
constexpr int ICON_MARGIN = 9;
constexpr int TITLE_PIXELS = 30;
constexpr int TITLE_WEIGHT = 600;
constexpr int TEXT_PIXELS = 20;
constexpr int TEXT_WEIGHT = 500;
constexpr int NAVIGATION_ICON = 32;
constexpr int MIN_LIST_WIDTH = 90;
constexpr int ITEM_PADDING = 6;

constexpr const char* PANE_NAMES[] = {"Edit", "Preview", "Data", "Settings", "Reports"};
constexpr const char* PANE_ICONS[] = {"pane_edit", "pane_preview", "pane_data", "pane_settings", "pane_reports"};

// The navigation item "Reports" stands for this command; it has no menu item.
constexpr unsigned ID_REPORTS = 32776;

// The help of each item: the pane bars' windows, then the commands that the last two items stand for.
constexpr unsigned ITEM_HELP[] = {
    WINDOW_HELP_BASE + 138,         WINDOW_HELP_BASE + 216,
    WINDOW_HELP_BASE + 186,         COMMAND_HELP_BASE + ID_DEFAULT_SETTINGS,
    COMMAND_HELP_BASE + ID_REPORTS,
};

QFont BannerFont(int pixelHeight, int weight, bool italic)
{
    QFont font("Times New Roman");
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(pixelHeight);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    return font;
}

} // namespace

QIcon NavigationIcon(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(PANE_ICONS)))
        return {};
    return SvgIcon(QString(":/icons/%1.svg").arg(PANE_ICONS[index]));
}

CCaptionBanner::CCaptionBanner(QWidget* parent) : QWidget(parent)
{
    setObjectName("captionBanner");
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize CCaptionBanner::sizeHint() const
{
    const int height =
        std::max({BANNER_MIN_HEIGHT, QFontMetrics(BannerFont(TITLE_PIXELS, TITLE_WEIGHT, false)).height(),
                  NAVIGATION_ICON + 2 * 3});
    return {BANNER_MARGIN * 2, height};
}

QSize CCaptionBanner::minimumSizeHint() const
{
    return sizeHint();
}

void CCaptionBanner::SetCaption(int icon, const std::string& title, const std::string& text)
{
    m_title = ToQString(title) + ':';
    m_text = ToQString(text);
    m_icon = icon;
    update();
}

void CCaptionBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(BANNER_GREY));
    painter.setPen(Qt::white);

    // The icon sits at the right, centred; the texts end where it begins.
    const QIcon icon = NavigationIcon(m_icon);
    const int iconTop = (height() - NAVIGATION_ICON) / 2;
    const int iconLeft = width() - NAVIGATION_ICON - ICON_MARGIN;
    if (!icon.isNull())
        icon.paint(&painter, iconLeft, iconTop, NAVIGATION_ICON, NAVIGATION_ICON);

    const QFont titleFont = BannerFont(TITLE_PIXELS, TITLE_WEIGHT, false);
    const QFontMetrics titleMetrics(titleFont);
    QRect area = rect().adjusted(BANNER_MARGIN, 0, 0, 0);
    area.setRight(iconLeft - TITLE_GAP);
    // Both texts stand on one base line, the title's, half its height below the middle.
    const int baseLine = (height() + titleMetrics.ascent() - titleMetrics.descent()) / 2;
    painter.setFont(titleFont);
    const QString title = titleMetrics.elidedText(m_title, Qt::ElideRight, std::max(0, area.width()));
    painter.drawText(area.left(), baseLine, title);

    area.setLeft(area.left() + titleMetrics.horizontalAdvance(title) + TITLE_GAP);
    const QFont textFont = BannerFont(TEXT_PIXELS, TEXT_WEIGHT, true);
    painter.setFont(textFont);
    const QString text = QFontMetrics(textFont).elidedText(m_text, Qt::ElideRight, std::max(0, area.width()));
    painter.drawText(area.left(), baseLine - TEXT_DROP, text);
}

CQNViewList::CQNViewList(CQuorinDoc& document, QWidget* parent) : QListWidget(parent), m_document(document)
{
    setObjectName(QString::number(IDD));
    SetHelpId(*this, IDD);
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setMovement(QListView::Static);
    setWrapping(false);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize({NAVIGATION_ICON, NAVIGATION_ICON});
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list keeps the banner's grey whatever the desktop's theme, so its white text stays readable.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(BANNER_GREY));
    colours.setColor(QPalette::Window, QColor(BANNER_GREY));
    colours.setColor(QPalette::Text, Qt::white);
    colours.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(colours);
    viewport()->setAutoFillBackground(true);
    // An application style sheet would paint over the palette; the list's own sheet keeps the grey.
    setStyleSheet(QStringLiteral("QListWidget { background-color: #808080; color: #FFFFFF; }"));

    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (const char* name : PANE_NAMES)
        widest = std::max(widest, metrics.horizontalAdvance(name));
    const int cellWidth = std::max(MIN_LIST_WIDTH - 2 * frameWidth(), widest + 2 * ITEM_PADDING);
    setGridSize({cellWidth, NAVIGATION_ICON + metrics.height() + 2 * ITEM_PADDING});

    for (int i = 0; i < static_cast<int>(std::size(PANE_NAMES)); ++i) {
        auto* item = new QListWidgetItem(NavigationIcon(i), PANE_NAMES[i], this);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Every item as wide as the list, so that icons and names stand centred one under the other.
        item->setSizeHint(gridSize() - QSize(ITEM_PADDING, ITEM_PADDING));
    }
    // Selection follows the operator's clicks only; a new window opens on the preview with "Edit" selected.
    setCurrentRow(PANE_EDIT);
}

QSize CQNViewList::sizeHint() const
{
    return {gridSize().width() + 2 * frameWidth(), gridSize().height() * count() + 2 * frameWidth()};
}

int CQNViewList::HitTestItem(const QPoint& point) const
{
    for (int i = count() - 1; i >= 0; --i)
        if (visualItemRect(item(i)).contains(point))
            return i;
    return -1;
}

unsigned CQNViewList::HelpContextAt(const QPoint& point) const
{
    const int i = HitTestItem(viewport()->mapFrom(this, point));
    return i < 0 ? 0 : ITEM_HELP[i];
}

QRect CQNViewList::IconRect(int item) const
{
    const QRect cell = visualItemRect(this->item(item));
    const int left = cell.center().x() - NAVIGATION_ICON / 2;
    return {left - 3, cell.top(), NAVIGATION_ICON + 6, NAVIGATION_ICON + 6};
}

void CQNViewList::SetHover(int item)
{
    if (item == m_hover)
        return;
    if (m_hover >= 0)
        viewport()->update(IconRect(m_hover));
    m_hover = item;
    if (m_hover >= 0)
        viewport()->update(IconRect(m_hover));
}

void CQNViewList::mousePressEvent(QMouseEvent* event)
{
    const int item = HitTestItem(event->position().toPoint());
    QListWidget::mousePressEvent(event);
    if (item >= 0)
        m_document.SwitchPane(item);
}

void CQNViewList::mouseMoveEvent(QMouseEvent* event)
{
    SetHover(HitTestItem(event->position().toPoint()));
    QListWidget::mouseMoveEvent(event);
}

bool CQNViewList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        SetHover(-1);
    return QListWidget::viewportEvent(event);
}

void CQNViewList::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    if (m_hover < 0)
        return;
    // Two raised frames around the icon under the mouse, the second one pixel inside the first.
    QPainter painter(viewport());
    QRect frame = IconRect(m_hover).adjusted(0, 0, -1, -1);
    for (int ring = 0; ring < 2; ++ring, frame.adjust(1, 1, -1, -1)) {
        painter.setPen(QColor(FRAME_LIGHT));
        painter.drawLine(frame.topLeft(), frame.topRight());
        painter.drawLine(frame.topLeft(), frame.bottomLeft());
        painter.setPen(QColor(FRAME_DARK));
        painter.drawLine(frame.bottomLeft(), frame.bottomRight());
        painter.drawLine(frame.topRight(), frame.bottomRight());
    }
}
