/*
 * Builds the monitor window and joins three parts: the fields, which are copied to and from the
 * application's poll settings; the cycle, which calls back through the listener methods; and the
 * event list, which draws from the log's entries. An edit passes through FieldEdited into the
 * settings at once, while UpdateControls also derives from the cycle's state which fields are
 * enabled. A change of the log arrives in LogChanged, which brings the list up to date. The
 * constructor makes the controls before the cycle, and the destructor detaches the callbacks
 * before it lets the cycle go.
 */
#include "shell/monitor/poll_view.h"

#include "foundation/ui/progress_status_bar.h"
#include "foundation/ui/qt_text.h"
#include "platform/core/format.h"
#include "shell/app/help_viewer.h"
#include "shell/app/quorin_app.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Control ids, by which the controls are named.
constexpr const char* IDC_GUESS_FORM = "1234";
constexpr const char* IDC_MATCH_RATE = "1225";
constexpr const char* IDC_MATCH_RATE_LABEL = "1301";
constexpr const char* IDC_AUTO_FTP = "1307";
constexpr const char* IDC_AUTO_RUN = "1202";
constexpr const char* IDC_INTERVAL = "1214";
constexpr const char* IDC_MINUTES_LABEL = "1217";
constexpr const char* IDC_UNREAD = "1213";
constexpr const char* IDC_READ = "1215";
constexpr const char* IDC_SEND_MAIL = "1308";
constexpr const char* IDC_DOWNLOAD_MAIL = "1309";
constexpr const char* IDC_RUN = "1204";
constexpr const char* IDC_STOP = "1203";
constexpr const char* IDC_DEFAULTS = "1201";
constexpr const char* IDC_LOG = "1205";

// The spin boxes enforce these limits, and setting a value outside them clamps it: a stored match
// rate of 20 is shown as 40, and the setting itself becomes 40 the next time the fields are taken.
constexpr int MATCH_RATE_MIN = 40;
constexpr int MATCH_RATE_MAX = 100;
constexpr int INTERVAL_MIN = 1;
constexpr int INTERVAL_MAX = 600;
constexpr long NO_MAXIMUM = -1;

constexpr int ICON_WIDTH = 36;
constexpr int ICON_HEIGHT = 15;
constexpr int TEXT_LEFT = 2;
constexpr int TEXT_TOP = 1;
constexpr int BASELINE_RAISE = 2;
constexpr int PERCENT = 100;

// The values double as indexes into LOG_COLUMNS and as the column number that DrawLogCell and
// LogCellText get, so a new column has to go to the same place in both lists.
enum LogColumn : int
{
    COLUMN_MAIL,
    COLUMN_TIME,
    COLUMN_FORM,
    COLUMN_CONFIDENCE,
    COLUMN_ACTION,
    COLUMN_ADDRESS,
    COLUMN_STATUS,
};

constexpr ListColumn LOG_COLUMNS[] = {
    {"Mail", 40},
    {"Time", 50},
    {"Form", 70},
    {"Confidence", 70},
    {"Action", 120},
    {"Address", 150},
    {"Status / Error", 500},
};

const QColor FULL_GREEN(0, 255, 0);
const QColor FULL_RED(255, 0, 0);

// A window colour 0x00BBGGRR.
QColor FromColorRef(std::uint32_t color)
{
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QPainterPath Envelope(const QRectF& box)
{
    QPainterPath path;
    path.addRect(box);
    path.moveTo(box.topLeft());
    // The tip of the flap lies 60% down the box: with top 2.5 and height 10, as the icons use it,
    // at y 8.5.
    path.lineTo(box.center().x(), box.top() + box.height() * 0.6);
    path.lineTo(box.topRight());
    return path;
}

QPainterPath Arrow(double fromX, double toX, double y)
{
    // The barbs lie behind the tip, so their offset runs against the arrow's direction: from 27 to
    // 34 they start at x 30.5, from 11 to 3 at x 6.5.
    const double head = toX > fromX ? -3.5 : 3.5;
    QPainterPath path;
    path.moveTo(fromX, y);
    path.lineTo(toX, y);
    path.moveTo(toX + head, y - 3.5);
    path.lineTo(toX, y);
    path.lineTo(toX + head, y + 3.5);
    return path;
}

// The pictures of the five kinds of row: started, sent, stored, left in the mailbox, failed.
std::array<QPixmap, 5> MakeLogIcons(qreal scale)
{
    // Indexed by row type, so the loop depends on the types running from 0 to 4 without a gap. A
    // further type needs a larger array here and in the class, and a case of its own, or it is
    // drawn as a failure.
    std::array<QPixmap, 5> icons;
    const QRectF envelope(12.5, 2.5, 15, 10);
    for (int type = LOG_STARTED; type <= LOG_ERROR; ++type) {
        // The pixmap is sized in device pixels while the drawing stays in units of 36 by 15: at
        // scale 1.5 it has 54 by 23 pixels. The ratio is set before the painter starts, which then
        // scales the coordinates.
        QPixmap pixmap(QSize(ICON_WIDTH, ICON_HEIGHT) * scale);
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap has undefined contents until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::black, 1.2);
        switch (type) {
        case LOG_STARTED: {
            QPainterPath play;
            play.moveTo(14, 2);
            play.lineTo(24, 7.5);
            play.lineTo(14, 13);
            play.closeSubpath();
            painter.fillPath(play, QColor(0, 150, 0));
            break;
        }
        case LOG_SENT:
            painter.fillRect(envelope, QColor(255, 255, 220));
            painter.strokePath(Envelope(envelope), pen);
            painter.strokePath(Arrow(27, 34, 7.5), QPen(QColor(0, 70, 200), 1.6));
            break;
        case LOG_RECEIVED:
            painter.fillRect(envelope, QColor(255, 255, 220));
            painter.strokePath(Envelope(envelope), pen);
            painter.strokePath(Arrow(11, 3, 7.5), QPen(QColor(0, 150, 0), 1.6));
            break;
        case LOG_IGNORED:
            pen.setColor(QColor(140, 140, 140));
            painter.fillRect(envelope, QColor(235, 235, 235));
            painter.strokePath(Envelope(envelope), pen);
            break;
        default:
            painter.setBrush(QColor(210, 0, 0));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(18, 7.5), 6.5, 6.5);
            painter.setPen(QPen(Qt::white, 1.8));
            painter.drawLine(QPointF(15.5, 5), QPointF(20.5, 10));
            painter.drawLine(QPointF(20.5, 5), QPointF(15.5, 10));
            break;
        }
        icons[static_cast<std::size_t>(type)] = pixmap;
    }
    return icons;
}

// The control has no parent yet. It gets one when its layout becomes part of a widget, which then
// also deletes it; the same holds for the other Make functions.
QCheckBox* MakeCheck(const char* text, const char* id)
{
    auto* check = new QCheckBox(QString::fromLatin1(text));
    check->setObjectName(id);
    return check;
}

QSpinBox* MakeNumber(const char* id, int minimum, int maximum)
{
    auto* field = new QSpinBox;
    field->setObjectName(id);
    field->setRange(minimum, maximum);
    return field;
}

QLabel* MakeLabel(const char* text, const char* id)
{
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setObjectName(id);
    return label;
}

QPushButton* MakeButton(const char* text, const char* id)
{
    auto* button = new QPushButton(QString::fromLatin1(text));
    button->setObjectName(id);
    return button;
}

} // namespace

CPollView::CPollView(CQuorinApp& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_statusBar(std::make_unique<CProgressStatusBar>())
{
    setObjectName(QString::number(IDD));
    SetHelpId(*this, IDD);
    m_logIcons = MakeLogIcons(devicePixelRatioF());
    BuildLayout();
    // Created after the controls, because the listener methods it is given read and enable them.
    m_cycle = std::make_unique<CPollCycle>(app, app.m_pollSettings, app.m_ftpSettings, *m_statusBar, m_log,
                                           static_cast<CPollCycle::Listener&>(*this));
    m_log.SetChangeCallback([this](bool dropped) { LogChanged(dropped); });
    // The application keeps this call and the next with a bare pointer to the view, so the
    // destructor has to take them back.
    m_app.SetMonitorStop([this](CQuorinDoc& document) { m_cycle->DocumentClosing(document); });
    // An exit with the monitor open keeps its place and fields as closing it does.
    m_app.SetMonitorKeep([this] {
        KeepWindowRectangle();
        UpdateData(true);
    });
    // The program's end lets go of the mailbox before the forms close.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { m_cycle->StopCycle(true); });

    UpdateData(false);
    // Opens idle.
    m_cycle->StopCycle(true);
}

CPollView::~CPollView()
{
    // All three callbacks hold this view. With the log's callback gone, a row added while the
    // cycle ends would no longer reach the list widget.
    m_app.SetMonitorStop({});
    m_app.SetMonitorKeep({});
    m_log.SetChangeCallback({});
    // The cycle goes first, while the list and the status bar it writes to still exist.
    m_cycle.reset();
}

void CPollView::BuildLayout()
{
    m_guessForm = MakeCheck("If key is missing or corrupt guess using", IDC_GUESS_FORM);
    m_matchRate = MakeNumber(IDC_MATCH_RATE, MATCH_RATE_MIN, MATCH_RATE_MAX);
    m_matchRateLabel = MakeLabel("% match rate", IDC_MATCH_RATE_LABEL);
    m_autoFtp = MakeCheck("Automatically upload reports via FTP.", IDC_AUTO_FTP);
    m_autoRun = MakeCheck("Automatically run every", IDC_AUTO_RUN);
    m_interval = MakeNumber(IDC_INTERVAL, INTERVAL_MIN, INTERVAL_MAX);
    m_minutesLabel = MakeLabel("minutes", IDC_MINUTES_LABEL);
    m_unread = MakeCheck("Unread", IDC_UNREAD);
    m_read = MakeCheck("Read", IDC_READ);
    m_sendMail = MakeCheck("Send Mail", IDC_SEND_MAIL);
    m_downloadMail = MakeCheck("Download Mail", IDC_DOWNLOAD_MAIL);
    m_run = MakeButton("Run", IDC_RUN);
    m_run->setDefault(true);
    m_stop = MakeButton("Stop", IDC_STOP);
    m_defaults = MakeButton("Defaults", IDC_DEFAULTS);

    auto* identification = new QGroupBox(QStringLiteral("Form Identification"));
    auto* identificationGrid = new QGridLayout(identification);
    identificationGrid->addWidget(m_guessForm, 0, 0, 1, 2);
    identificationGrid->addWidget(m_matchRate, 1, 0);
    identificationGrid->addWidget(m_matchRateLabel, 1, 1);
    identificationGrid->setColumnStretch(1, 1);
    identificationGrid->setRowStretch(2, 1);

    auto* automation = new QGroupBox(QStringLiteral("Automation"));
    auto* automationGrid = new QGridLayout(automation);
    automationGrid->addWidget(m_autoFtp, 0, 0, 1, 3);
    automationGrid->addWidget(m_autoRun, 1, 0);
    automationGrid->addWidget(m_interval, 1, 1);
    automationGrid->addWidget(m_minutesLabel, 1, 2);
    automationGrid->setColumnStretch(2, 1);
    automationGrid->setRowStretch(2, 1);

    auto* actions = new QGroupBox(QStringLiteral("Mail Actions"));
    auto* actionsGrid = new QGridLayout(actions);
    actionsGrid->addWidget(m_unread, 0, 0);
    actionsGrid->addWidget(m_read, 0, 1);
    actionsGrid->addWidget(m_sendMail, 1, 0);
    actionsGrid->addWidget(m_downloadMail, 1, 1);
    actionsGrid->setRowStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_run);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_defaults);

    // Two rows, so that the fields fit the width of a main window that has not been made larger.
    auto* top = new QGridLayout;
    top->addWidget(identification, 0, 0);
    top->addWidget(automation, 0, 1);
    top->addWidget(actions, 1, 0);
    top->addLayout(buttons, 1, 1, Qt::AlignBottom);

    m_logList = new CKSObList<CPollLogEntry>;
    m_logList->setObjectName(IDC_LOG);
    // The age colours of the times, black for the old ones, are chosen for a light sheet, which stays light under
    // any theme.
    m_logList->setStyleSheet(QStringLiteral("QTreeView { background-color: #FFFFFF; color: #000000; }"));
    // At least 17 pixels, the icon's height and two more, or the font's height and two more where
    // that is larger.
    m_logList->SetRowHeight(std::max(ICON_HEIGHT + 2, m_logList->fontMetrics().height() + 2));
    // The widths are the list's own, widened where this font would cut a title or a time.
    std::vector<ListColumn> columns(std::begin(LOG_COLUMNS), std::end(LOG_COLUMNS));
    const QFontMetrics metrics = m_logList->fontMetrics();
    // Two average characters of room. If that makes 14 pixels and "00:00:00" takes 56, the time
    // column needs 2 + 56 + 14 = 72 and grows from its 50. The widening has to be done before Bind
    // is given the columns.
    const int padding = metrics.averageCharWidth() * 2;
    for (ListColumn& column : columns)
        column.width = std::max(column.width, metrics.horizontalAdvance(QString::fromLatin1(column.title)) + padding);
    ListColumn& time = columns[COLUMN_TIME];
    time.width = std::max(time.width, metrics.horizontalAdvance(QStringLiteral("00:00:00")) + TEXT_LEFT + padding);
    m_logList->Bind(&m_log.Entries(), columns,
                    [this](QPainter& painter, const QRect& cell, const CPollLogEntry& entry, int column) {
                        DrawLogCell(painter, cell, entry, column);
                    });

    // Tool tip events of a scrolling view go to its viewport, so a filter on the list itself would
    // not see them.
    m_logList->viewport()->installEventFilter(this);

    auto* page = new QVBoxLayout(this);
    // The layout hands the group boxes and buttons to this widget here; until then they have no
    // parent.
    page->addLayout(top);
    page->addWidget(m_logList, 1);
    page->addWidget(m_statusBar->Create(this));
    m_statusBar->PushStatus({}, PANE_MESSAGE | PANE_PROGRESS | PANE_COUNTER, NO_MAXIMUM);

    connect(m_run, &QPushButton::clicked, this, [this] { OnRun(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { OnStop(); });
    connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    // clicked comes from the user only, while toggled, used below, also follows setChecked. Code
    // that sets the boxes therefore has to call UpdateControls itself, as OnDefaults does.
    connect(m_autoRun, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_guessForm, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    // The settings follow every edit, so that what the fields show is what the next cycle runs with.
    for (QCheckBox* check : {m_guessForm, m_autoFtp, m_autoRun, m_unread, m_read, m_sendMail, m_downloadMail})
        connect(check, &QCheckBox::toggled, this, [this] { FieldEdited(); });
    for (QSpinBox* number : {m_matchRate, m_interval})
        connect(number, &QSpinBox::valueChanged, this, [this] { FieldEdited(); });
}

void CPollView::UpdateData(bool take)
{
    CPollSettings& settings = m_app.m_pollSettings;
    // An interval of 0 is raised to one minute before the settings are shown; when the fields are
    // taken, the spin box's value replaces it anyway.
    if (settings.m_nInterval == 0)
        settings.m_nInterval = INTERVAL_MIN;
    if (take) {
        settings.m_bGuessForm = m_guessForm->isChecked();
        settings.m_nMatchRate = m_matchRate->value();
        // The two boxes make one set of flags; with neither ticked it is 0.
        settings.m_readFlags =
            (m_unread->isChecked() ? READ_UNREAD_MESSAGES : 0) | (m_read->isChecked() ? READ_READ_MESSAGES : 0);
        settings.m_bSendMail = m_sendMail->isChecked();
        settings.m_bDownloadMail = m_downloadMail->isChecked();
        settings.m_bAutoFtp = m_autoFtp->isChecked();
        settings.m_bAutoRun = m_autoRun->isChecked();
        settings.m_nInterval = m_interval->value();
        return;
    }
    // Each setter below can fire a change signal. Without this flag the first one would make
    // FieldEdited copy all the fields back, and the settings not yet shown would be overwritten
    // with the old contents of their fields.
    m_bLoading = true;
    m_guessForm->setChecked(settings.m_bGuessForm);
    m_matchRate->setValue(settings.m_nMatchRate);
    m_read->setChecked((settings.m_readFlags & READ_READ_MESSAGES) != 0);
    m_unread->setChecked((settings.m_readFlags & READ_UNREAD_MESSAGES) != 0);
    m_sendMail->setChecked(settings.m_bSendMail);
    m_downloadMail->setChecked(settings.m_bDownloadMail);
    m_autoFtp->setChecked(settings.m_bAutoFtp);
    m_autoRun->setChecked(settings.m_bAutoRun);
    m_interval->setValue(settings.m_nInterval);
    m_bLoading = false;
}

void CPollView::FieldEdited()
{
    if (!m_bLoading)
        UpdateData(true);
}

bool CPollView::TakeFields()
{
    // The fields hold their ranges by themselves, so taking them cannot fail.
    UpdateData(true);
    return true;
}

void CPollView::UpdateControls()
{
    // The pointer is null while the cycle is being constructed and, since reset clears it before
    // deleting, while it is being destroyed. A call from either moment ends here.
    if (!m_cycle)
        return;
    const bool running = m_cycle->IsRunning();
    const bool waiting = m_cycle->IsWaiting();
    const bool busy = running || waiting;
    UpdateData(true);
    // The interval matters only with automatic running ticked, so it needs that box as well as an
    // idle cycle.
    m_interval->setEnabled(!busy && m_autoRun->isChecked());
    // Run stays enabled between two automatic cycles, where it reads "Run Now" and starts the next
    // one without the wait; Stop works in both states.
    m_run->setEnabled(!running);
    m_run->setText(waiting ? QStringLiteral("Run Now") : QStringLiteral("Run"));
    m_stop->setEnabled(busy);
    // A braced list in a loop needs a single element type, hence the casts; the two labels are
    // already held as QWidget pointers.
    for (QWidget* control : {static_cast<QWidget*>(m_unread), static_cast<QWidget*>(m_read),
                             static_cast<QWidget*>(m_sendMail), static_cast<QWidget*>(m_downloadMail),
                             static_cast<QWidget*>(m_autoRun), m_minutesLabel, static_cast<QWidget*>(m_defaults),
                             static_cast<QWidget*>(m_autoFtp), m_matchRateLabel, static_cast<QWidget*>(m_guessForm)})
        control->setEnabled(!busy);
    m_matchRate->setEnabled(!busy && m_guessForm->isChecked());
}

void CPollView::OnRun()
{
    // The button is disabled while a cycle runs, but this method is public and can be called
    // without it. A waiting cycle passes this check.
    if (m_cycle->IsRunning()) {
        QApplication::beep();
        return;
    }
    m_cycle->Router().Forget();
    // Cleared first and then given its "Started" row, so that this row stands above whatever the
    // cycle adds. Clearing also forgets the counted failures, so an old one starts again with a
    // row of its own.
    m_log.Clear();
    m_log.Add(LOG_STARTED, {}, "Started", {}, {});
    m_cycle->RunCycle();
}

void CPollView::OnStop()
{
    m_cycle->StopCycle(true);
    UpdateControls();
}

void CPollView::OnDefaults()
{
    m_app.m_pollSettings.SetDefaults();
    // The fields have to be loaded before UpdateControls, which begins by taking them into the
    // settings: the other way round the old field values would replace the defaults just set.
    UpdateData(false);
    UpdateControls();
}

void CPollView::RepaintLog()
{
    // The colour of each time is worked out when its cell is painted, so a repaint is enough to
    // renew it.
    m_logList->viewport()->update();
}

void CPollView::LogChanged(bool dropped)
{
    // Once the log is full, an added row leaves the count at 499 while each row moves up by one,
    // so the count alone does not show the change. The log also passes true when it is cleared or
    // a failure is counted on its existing row.
    if (dropped)
        m_logList->viewport()->update();
    m_logList->SyncItemCount();
    if (m_log.GetSize() > 0)
        m_logList->scrollToBottom();
}

bool CPollView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_logList->viewport() || event->type() != QEvent::ToolTip)
        return QWidget::eventFilter(watched, event);
    // The position is relative to the viewport, which is also what indexAt expects.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = m_logList->indexAt(help->pos());
    const CPollLogEntry* entry = index.isValid() ? m_logList->GetObject(index.row()) : nullptr;
    const QString text = entry ? ToQString(LogCellText(*entry, index.column())) : QString();
    // With a cell 50 wide, a text of 48 just fits, since 2 + 48 is 50; at 49 the tip appears. An
    // empty text, as for the icon, the bar or a place without a row, hides a tip still showing.
    const QRect cell = index.isValid() ? m_logList->visualRect(index) : QRect();
    // The text starts TEXT_LEFT into the cell; what fits is seen whole and needs no tip.
    if (text.isEmpty() || TEXT_LEFT + m_logList->fontMetrics().horizontalAdvance(text) <= cell.width())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, m_logList->viewport(), cell);
    // The event counts as handled even where no tip is shown, so the viewport does not process it
    // further.
    return true;
}

std::string CPollView::LogCellText(const CPollLogEntry& entry, int column)
{
    switch (column) {
    case COLUMN_TIME:
        return entry.m_time.Format("%H:%M:%S");
    case COLUMN_FORM:
        return entry.m_form;
    case COLUMN_ACTION:
        return entry.m_action;
    case COLUMN_ADDRESS:
        return entry.m_address;
    case COLUMN_STATUS:
        return entry.m_status;
    // The icon and confidence columns end here; their empty text means that they get no tip.
    default:
        return {};
    }
}

void CPollView::DrawLogCell(QPainter& painter, const QRect& cell, const CPollLogEntry& entry, int column) const
{
    const QRect text = cell.adjusted(TEXT_LEFT, TEXT_TOP, 0, 0);
    // Text is drawn at its full length, so without the clip a long one would run into the next
    // column.
    painter.setClipRect(cell);
    auto drawText = [&](const std::string& value) {
        if (!value.empty())
            painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, ToQString(value));
    };
    switch (column) {
    case COLUMN_MAIL: {
        const std::size_t type = static_cast<std::size_t>(entry.m_type);
        // A negative type becomes a very large unsigned number, so this one comparison keeps out
        // values on both sides of the range.
        if (type < m_logIcons.size())
            painter.drawPixmap((cell.left() + cell.right() - ICON_WIDTH) / 2, cell.top(), m_logIcons[type]);
        break;
    }
    case COLUMN_TIME:
        painter.setPen(FromColorRef(CQuorinApp::GetAgeColor(entry.m_time)));
        drawText(entry.m_time.Format("%H:%M:%S"));
        break;
    case COLUMN_FORM:
        drawText(entry.m_form);
        break;
    case COLUMN_CONFIDENCE: {
        // A row without a confidence, marked by -1, keeps its cell empty instead of getting a
        // fully red bar.
        if (entry.m_confidence < 0)
            break;
        // Multiplied before dividing, as integer division would otherwise give 0 for anything
        // below 100. A cell 70 wide at 85 gets 5950 / 100 = 59 green pixels, and the red part
        // takes the remaining 11.
        const int filled = cell.width() * entry.m_confidence / PERCENT;
        painter.fillRect(QRect(cell.left(), cell.top(), filled, cell.height()), FULL_GREEN);
        painter.fillRect(QRect(cell.left() + filled, cell.top(), cell.width() - filled, cell.height()), FULL_RED);
        const QString percent = ToQString(Sprintf("%ld%%", static_cast<long>(entry.m_confidence)));
        const QFontMetrics metrics = painter.fontMetrics();
        // Centred by hand because this form of drawText takes the left end of the baseline; the
        // baseline lies two pixels above the cell's last row.
        const int x = cell.center().x() - metrics.horizontalAdvance(percent) / 2;
        painter.setPen(Qt::black);
        painter.drawText(QPoint(x, cell.bottom() - BASELINE_RAISE), percent);
        break;
    }
    case COLUMN_ACTION:
        drawText(entry.m_action);
        break;
    case COLUMN_ADDRESS:
        drawText(entry.m_address);
        break;
    default:
        painter.setPen(FULL_RED);
        drawText(entry.m_status);
        break;
    }
}

void CPollView::KeepWindowRectangle()
{
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    // For a maximized or minimized frame the normal geometry is kept, so that the stored rectangle
    // is the one it returns to.
    const QRect normal = frame->isMaximized() || frame->isMinimized() ? frame->normalGeometry() : frame->geometry();
    CWindowRect& rect = m_app.m_pollSettings.m_rcWindow;
    rect.left = normal.left();
    rect.top = normal.top();
    // QRect counts its last pixel as inside, the stored rectangle does not: left 100 and width 400
    // give right() 499, stored as 500, so that right minus left is the width.
    rect.right = normal.right() + 1;
    rect.bottom = normal.bottom() + 1;
}

void CPollView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_bSized)
        return;
    // Set at the first showing, so that hiding and showing the window later does not undo a size
    // the user chose.
    m_bSized = true;
    // The frame takes the size the fields need, keeping its place, as far as the main window has room.
    QWidget* frame = parentWidget();
    if (!frame)
        return;
    // Enlarged first and limited last, so the main window's room wins: a frame of 400 by 300 that
    // wants 620 by 500 in an area of 600 by 800 ends at 600 by 500.
    QSize size = frame->size().expandedTo(frame->sizeHint());
    if (const QWidget* area = frame->parentWidget())
        size = size.boundedTo(area->size());
    frame->resize(size);
}

void CPollView::closeEvent(QCloseEvent* event)
{
    if (m_cycle->IsInStep()) {
        // One of the cycle's own dialogs is open; the window stays until it is answered.
        event->ignore();
        return;
    }
    // Reached only when the close goes ahead; a refused close leaves the cycle, the stored
    // rectangle and the settings as they were.
    m_cycle->StopCycle(true);
    KeepWindowRectangle();
    UpdateData(true);
    event->accept();
}

void InstallMonitor(CQuorinApp& app)
{
    // The view is made without a parent, so whoever calls the factory has to place or delete it.
    // It works on the application's own settings and must not outlive it.
    app.SetMonitorFactory([&app] { return new CPollView(app); });
}
