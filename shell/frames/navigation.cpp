#include "shell/frames/navigation.h"

#include "engine/document/quorin_doc.h"
#include "foundation/ui/qt_text.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr QRgb BANNER_GREY = 0x808080;
constexpr int BANNER_HEIGHT = 36;
constexpr int BANNER_MARGIN = 12;
constexpr int TITLE_GAP = 6;
constexpr const char* PANE_NAMES[] = {"Edit", "Preview", "Data", "Settings", "Reports"};

QFont BannerFont(int pixelHeight, int weight, bool italic)
{
    QFont font("Times New Roman");
    font.setPixelSize(pixelHeight);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    return font;
}

} // namespace

CCaptionBanner::CCaptionBanner(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(BANNER_HEIGHT);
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
    const QFont titleFont = BannerFont(30, 600, false);
    painter.setFont(titleFont);
    QRect area = rect().adjusted(BANNER_MARGIN, 0, 0, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
    area.setLeft(area.left() + QFontMetrics(titleFont).horizontalAdvance(m_title) + TITLE_GAP);
    painter.setFont(BannerFont(20, 500, true));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

CQNViewList::CQNViewList(CQuorinDoc& document, QWidget* parent) : QListWidget(parent), m_document(document)
{
    setObjectName("130");
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setStyleSheet("QListWidget { background: #808080; color: white; }");
    for (const char* name : PANE_NAMES)
        addItem(name);
    // Selection follows the operator's clicks only; a new window opens on the preview with "Edit" selected.
    setCurrentRow(PANE_EDIT);
}

void CQNViewList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex item = indexAt(event->position().toPoint());
    QListWidget::mousePressEvent(event);
    if (item.isValid())
        m_document.SwitchPane(item.row());
}
