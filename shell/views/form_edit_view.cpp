/*
 * Edits a form as text in which each question or response is one marker character whose format
 * carries an id; m_items maps the id to the marker object and its target. Text and caret signals
 * only note what is out of date and start a timer; SyncTargets later brings marker positions,
 * selection, labels and button states up to date, in that order, since the later steps read the
 * earlier ones. While m_bulkDepth or m_quiet is above zero, changes are the program's own and do
 * not count as the operator's. DoDataExchange moves the whole form between the document and the
 * text.
 */
#include "shell/views/form_edit_view.h"

#include "engine/document/prefs.h"
#include "engine/document/quorin_doc.h"
#include "foundation/ui/qt_text.h"
#include "foundation/ui/rich_edit.h"
#include "platform/core/format.h"
#include "shell/app/commands.h"
#include "shell/app/help_viewer.h"
#include "shell/app/quorin_app.h"
#include "shell/views/form_edit_clipboard.h"
#include "shell/views/form_edit_find_dialog.h"
#include "shell/views/form_edit_list_view.h"
#include "shell/views/print_text.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace {

constexpr std::uint32_t QUESTION_LABEL_COLOR = 0x008000;
constexpr std::uint32_t RESPONSE_LABEL_COLOR = 0x800000;
constexpr const char* EDITOR_FONT = "Courier New";
constexpr const char* LOAD_ERROR =
    "Errors were encountered while loading this document.\nUse a backup copy or reinstall this program.";
constexpr const char* STATUS_RESPONSE = "Response: %s %s";
constexpr const char* STATUS_QUESTION = "Question: %s %s";
// The Edit pane's help.
constexpr unsigned EDITOR_HELP_ID = 138;

// The text as the program can keep it: what Windows-1252 lacks becomes '?'.
QString InCodePage(const QString& text)
{
    return ToQString(FromQString(text));
}

// The form's text as the labels read it, while it does not change. Many labels read it from one copy of the
// whole text; a few read their own ranges.
class CTextSnapshot : public RichText
{
public:
    CTextSnapshot(const QTextEdit& control, bool whole) : m_control(control), m_length(GetRichEditTextLength(control))
    {
        if (whole)
            m_text = GetRichEditTextRange(control, 0, m_length);
    }

    long GetTextLength() const override { return m_length; }
    std::string GetTextRange(long start, long end) const override
    {
        start = std::clamp<long>(start, 0, m_length);
        end = std::clamp<long>(end, 0, m_length);
        if (start >= end)
            return {};
        if (!m_text)
            return GetRichEditTextRange(m_control, start, end);
        return m_text->substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }
    // The labels only read.
    void AppendText(std::uint32_t, const std::string&) override {}
    void SetRangeColor(long, long, std::uint32_t) override {}
    void Clear() override {}
    void SetCaret(long) override {}

private:
    const QTextEdit& m_control;
    long m_length;
    std::optional<std::string> m_text;
};

// Added text longer than this is scanned for markers as a whole.
constexpr int MAX_TRACKED_ADDITION = 256;

// Above this many labels to take, one copy of the whole text is quicker than a range for each.
constexpr int WHOLE_TEXT_LABELS = 8;

std::uint32_t LabelColorNumber(std::int16_t kind)
{
    return kind == TARGET_QUESTION ? QUESTION_LABEL_COLOR : RESPONSE_LABEL_COLOR;
}

// A marker carries the colour of its label, so that a label typed behind it has its colour already and needs no
// colouring, which would split the operator's typing into more undo steps.
QColor LabelColor(std::int16_t kind)
{
    return ColorFromRgbNumber(LabelColorNumber(kind));
}

} // namespace

// Values outside 0 to MAX_VALUE are dropped, which keeps the shift within the bits. Several values
// may stand side by side: 0 and 2 added to an empty set give binary 101, and both their buttons
// show as checked.
void CCheckStateSet::Add(int value)
{
    if (value >= 0 && value <= MAX_VALUE)
        m_bits |= 1u << value;
}

CFormEditView::CFormEditView(CQuorinDoc& document, QWidget* parent) : QTextEdit(parent), m_document(document)
{
    setObjectName(QStringLiteral("formEditor"));
    SetHelpId(*this, EDITOR_HELP_ID);
    // The list points at targets reached through m_items; taking one out of the list must not
    // delete it.
    m_targets.SetOwnsElements(false);
    setAcceptRichText(false);
    setTabChangesFocus(false);
    viewport()->setMouseTracking(true);
    // The form is shown as the paper it is mailed on, whatever the desktop's theme: its label colours are the
    // form's own and need a light ground.
    QPalette paper = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        paper.setColor(group, QPalette::Base, Qt::white);
        paper.setColor(group, QPalette::Text, Qt::black);
    }
    setPalette(paper);
    new CMarkerRenderer(*this->document(), [this](int id) -> const std::string* {
        const CMarkerObject* object = ObjectFor(id);
        return object ? &object->GetSymbol() : nullptr;
    });

    SetBulkUpdate(true);
    QFont font(QString::fromLatin1(EDITOR_FONT));
    font.setStyleHint(QFont::TypeWriter);
    this->document()->setDefaultFont(font);
    WrapChanged();
    SetBulkUpdate(false);

    // WrapChanged has already started the timer, but it cannot fire before control is back in the
    // event loop, and by then it is single-shot and connected. At interval 0 it runs once the
    // events at hand are done, so a burst of signals costs one pass.
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(0);
    connect(&m_updateTimer, &QTimer::timeout, this, [this] { UpdateControls(); });
    connect(this->document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) { OnChange(position, removed, added); });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { OnSelChange(); });
    connect(this, &QTextEdit::selectionChanged, this, [this] { OnSelChange(); });
}

CFormEditView::~CFormEditView() = default;

bool CFormEditView::IsLocked() const
{
    return m_document.m_qnDoc.m_bLocked;
}

void CFormEditView::ScheduleUpdate()
{
    if (!m_updateTimer.isActive())
        m_updateTimer.start();
}

// Calls nest and must come in pairs: the first on freezes painting and lifts read-only, the last
// off ends both. In the constructor the depth goes 1, 2 in WrapChanged, 1, 0, and the screen is
// released at 0 alone. Meanwhile OnChange only asks for a full scan and OnSelChange does nothing.
void CFormEditView::SetBulkUpdate(bool on)
{
    if (on) {
        if (m_bulkDepth++ == 0) {
            setUpdatesEnabled(false);
            HideRichEditSelection(*this, true);
            setReadOnly(false);
        }
        return;
    }
    if (m_bulkDepth == 0 || --m_bulkDepth > 0)
        return;
    HideRichEditSelection(*this, false);
    // Read from the document again, not remembered, so a lock set or lifted meanwhile takes
    // effect.
    setReadOnly(IsLocked());
    setUpdatesEnabled(true);
}

void CFormEditView::WrapChanged()
{
    SetBulkUpdate(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    if (theApp) {
        // A size for all the text is no edit of the operator's; the history would no longer fit it.
        const bool undo = document()->isUndoRedoEnabled();
        // Switching undo off clears the undo history as well, so nothing before a change of text
        // size can be taken back.
        document()->setUndoRedoEnabled(false);
        theApp->ApplyTextSize(*this);
        document()->setUndoRedoEnabled(undo);
    }
    SetBulkUpdate(false);
    m_dirty = DIRTY_ALL;
    ScheduleUpdate();
}

// Goes through blocks and fragments in text order, so the result is sorted by position. The
// lower_bound in TrackChange and the search in FindTargetBefore depend on that order.
std::vector<CFormEditView::Marker> CFormEditView::FindMarkers() const
{
    std::vector<Marker> markers;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // A document keeps each format it has seen under one index, so most fragments need no look at theirs.
            const int formatIndex = fragment.charFormatIndex();
            // m_markerFormats is a cache from format index to kind, with new slots unseen until
            // their format is looked at. It holds for one document content; the load in
            // DoDataExchange clears it along with the text.
            if (formatIndex >= static_cast<int>(m_markerFormats.size()))
                m_markerFormats.resize(static_cast<std::size_t>(formatIndex) + 1, FORMAT_UNSEEN);
            signed char& kind = m_markerFormats[static_cast<std::size_t>(formatIndex)];
            if (kind == FORMAT_UNSEEN)
                kind = IsMarkerFormat(fragment.charFormat()) ? FORMAT_MARKER : FORMAT_TEXT;
            if (kind == FORMAT_TEXT)
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // Text typed behind a marker shares its format, and so its fragment.
            const QString text = fragment.text();
            for (int i = 0; i < text.size(); ++i)
                if (text[i] == QChar(OBJECT_REPLACEMENT))
                    markers.push_back({fragment.position() + i, MarkerId(format), format});
        }
    }
    return markers;
}

// An item stays in m_items when its marker is deleted from the text, so that undo brings the
// marker back with its target. The load in DoDataExchange empties the map.
int CFormEditView::AddItem(std::unique_ptr<CMarkerObject> object)
{
    const int id = m_nextId++;
    m_items[id] = std::make_unique<CQuorinCntrItem>(std::move(object));
    return id;
}

// An id without an item gets one built from what the marker's format carries. m_nextId moves past
// it, so AddItem cannot hand it out again: id 12 with 5 as the next makes the next 13.
CQuorinCntrItem& CFormEditView::ItemFor(int id, const QTextFormat& format)
{
    auto it = m_items.find(id);
    if (it == m_items.end()) {
        it = m_items
                 .emplace(id,
                          std::make_unique<CQuorinCntrItem>(std::make_unique<CMarkerObject>(MarkerFromFormat(format))))
                 .first;
        m_nextId = std::max(m_nextId, id + 1);
    }
    return *it->second;
}

const CMarkerObject* CFormEditView::ObjectFor(int id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : static_cast<const CMarkerObject*>(it->second->GetMarker());
}

void CFormEditView::TrackChange(int position, int removed, int added)
{
    if (m_bFullRescan)
        return;
    // A marker that stood in the changed range may be gone, and added text may hold markers: only a scan knows.
    const auto first = std::lower_bound(m_markerQt.begin(), m_markerQt.end(), position);
    // With markers at 5 and 20, a change at 10 that removes 3 and adds 1 starts at the marker at
    // 20, which lies past 13 and survives; it moves by 1 - 3 to 18.
    bool scan = first != m_markerQt.end() && *first < position + removed;
    // An addition of 300 characters is given up at the 257th and left to the scan; short typing is
    // read through and costs no walk over the document.
    for (int i = position; !scan && i < position + added; ++i)
        scan = i - position >= MAX_TRACKED_ADDITION || document()->characterAt(i) == QChar(OBJECT_REPLACEMENT);
    if (scan) {
        m_bFullRescan = true;
        return;
    }
    for (auto it = first; it != m_markerQt.end(); ++it)
        *it += added - removed;
}

// Brings the target list into line with the text and returns whether it holds other targets or
// another order than before. A mere move of the markers returns false, and the fields then need no
// new numbers.
bool CFormEditView::RescanMarkers()
{
    if (!m_bFullRescan) {
        // The same markers, moved: only their positions are taken again.
        const std::vector<long> positions = ToProgramPositions(*document(), m_markerQt);
        for (int i = 0; i < m_targets.GetSize(); ++i)
            m_targets.GetAt(i)->m_markerPos = static_cast<std::int32_t>(positions[static_cast<std::size_t>(i)]);
        return false;
    }
    m_bFullRescan = false;
    const std::vector<Marker> markers = FindMarkers();
    std::vector<int> qtPositions;
    qtPositions.reserve(markers.size());
    for (const Marker& marker : markers)
        qtPositions.push_back(marker.qtPosition);
    const std::vector<long> positions = ToProgramPositions(*document(), qtPositions);

    bool changed = false;
    CQNTarget* previous = nullptr;
    m_firstTarget = nullptr;
    m_targetItems.resize(markers.size());
    m_markerQt.clear();
    int index = 0;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        CQuorinCntrItem& item = ItemFor(markers[i].id, markers[i].format);
        CQNTarget* target = item.GetTarget();
        // A marker without a target gets no place, so index can fall behind i: with the second of
        // three markers empty, the third has i 2 and index 1. What FindMarkers gave goes by i, the
        // lists go by index.
        if (!target)
            continue;
        target->m_markerPos = static_cast<std::int32_t>(positions[i]);
        target->m_index = index;
        // The chain is built anew from front to back, so a target whose marker is gone drops out
        // of it; the following round fills in m_next.
        target->m_prev = previous;
        target->m_next = nullptr;
        if (previous)
            previous->m_next = target;
        else
            m_firstTarget = target;
        previous = target;
        m_targetItems[static_cast<std::size_t>(index)] = &item;
        m_markerQt.push_back(markers[i].qtPosition);
        if (m_targets.GetAt(index) != target) {
            m_targets.SetAtGrow(index, target);
            changed = true;
        }
        ++index;
    }
    m_targetItems.resize(static_cast<std::size_t>(index));
    if (m_targets.GetSize() > index) {
        m_targets.SetSize(index);
        changed = true;
    }
    if (changed) {
        NumberTargets(m_firstTarget);
        if (m_fieldList)
            m_fieldList->SyncItemCount();
    }
    return changed;
}

// Gives the last target whose marker stands strictly before the position. With markers at 5 and
// 20, position 21 gives the second, 20 still the first, and 5 none: low then stays 0 and GetAt(-1)
// has to answer null.
CQNTarget* CFormEditView::FindTargetBefore(long position) const
{
    // The targets stand in text order.
    int low = 0;
    int high = m_targets.GetSize();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (m_targets.GetAt(middle)->m_markerPos < position)
            low = middle + 1;
        else
            high = middle;
    }
    return m_targets.GetAt(low - 1);
}

void CFormEditView::SyncTargets(bool all)
{
    if (all)
        m_dirty = DIRTY_ALL;
    if (m_dirty == DIRTY_ALL)
        m_bFullRescan = true;
    if (m_dirty == DIRTY_NONE && !m_bSelectionMoved)
        return;
    // Colouring labels is no change of the operator's.
    ++m_quiet;
    bool changed = false;
    if (m_dirty & DIRTY_MARKERS)
        changed = RescanMarkers();
    // After the markers, because TakeSelection looks up targets by their fresh positions; it may
    // add DIRTY_SELECTION, which the test below then sees.
    if (m_bSelectionMoved)
        TakeSelection();
    if (m_dirty == DIRTY_NONE) {
        --m_quiet;
        return;
    }
    if (changed && m_fieldList)
        m_fieldList->viewport()->update();

    m_firstSelected = FindTargetBefore(m_selectionStart);
    m_lastSelected = FindTargetBefore(m_selectionEnd);
    // A selection can begin ahead of the first marker: 0 to 10 with a marker at 5 has no target
    // before its start, so the first target stands in.
    if (m_lastSelected && !m_firstSelected)
        m_firstSelected = m_firstTarget;
    const auto questionOf = [](CQNTarget* target) -> CQNQuestion* {
        if (!target)
            return nullptr;
        if (target->GetType() == TARGET_QUESTION)
            return static_cast<CQNQuestion*>(target);
        return static_cast<CQNResponse*>(target)->m_question;
    };
    m_firstSelectedQuestion = questionOf(m_firstSelected);
    m_lastSelectedQuestion = questionOf(m_lastSelected);
    if ((m_dirty & DIRTY_SELECTION) && m_fieldList)
        m_fieldList->SyncSelection(m_firstSelected ? m_firstSelected->m_index : -1,
                                   m_lastSelected ? m_lastSelected->m_index : -1);
    if (m_dirty & ~DIRTY_SELECTION)
        Relabel();
    UpdateSelectionState();
    m_dirty = DIRTY_NONE;
    --m_quiet;
}

// Has to run with m_quiet raised, as SyncTargets does: colouring a label changes the document and
// would otherwise come back through OnChange as an edit and schedule another pass.
void CFormEditView::Relabel()
{
    int changed = 0;
    for (int i = 0; i < m_targets.GetSize() && changed <= WHOLE_TEXT_LABELS; ++i)
        changed += m_targets.GetAt(i)->m_changed != 0 ? 1 : 0;
    if (changed == 0)
        return;
    const CTextSnapshot text(*this, changed > WHOLE_TEXT_LABELS);
    bool relabelled = false;
    for (int i = 0; i < m_targets.GetSize(); ++i) {
        CQNTarget* target = m_targets.GetAt(i);
        if (target->m_changed == 0)
            continue;
        target->UpdateLabel(text);
        SetRichEditRangeColor(*this, target->m_labelStart, target->m_labelStart + target->m_labelLength,
                              LabelColorNumber(static_cast<std::int16_t>(target->GetType())));
        target->m_changed = 0;
        CQuorinCntrItem& item = *m_targetItems[static_cast<std::size_t>(i)];
        const auto* marker = static_cast<const CMarkerObject*>(item.GetMarker());
        // A copy: held by reference, the symbol would be compared with itself after SetTarget.
        const std::string symbol = marker->GetSymbol();
        item.SetTarget(nullptr);
        // A response shows its question's delimiters: a marker with another symbol is laid out again.
        if (marker->GetSymbol() != symbol && i < static_cast<int>(m_markerQt.size()))
            document()->markContentsDirty(m_markerQt[static_cast<std::size_t>(i)], 1);
        if (m_fieldList)
            m_fieldList->RedrawItem(i);
        relabelled = true;
    }
    if (relabelled)
        m_document.SetModifiedFlag();
}

// Collects the types, delimiters and label modes found in the selection, so a mixed selection
// leaves several buttons checked. With nothing selected the sets stay empty and none of these
// buttons is checked.
void CFormEditView::UpdateSelectionState()
{
    m_labelModes.Reset();
    m_types.Reset();
    m_delimiters.Reset();
    CQNQuestion* question = nullptr;
    while (m_firstSelectedQuestion && NextQuestion(question, m_firstSelectedQuestion, m_lastSelected)) {
        m_types.Add(question->m_type);
        m_delimiters.Add(question->m_delimiter);
    }
    CQNTarget* target = nullptr;
    while (m_firstSelected && NextTarget(target, m_firstSelected, m_lastSelected))
        m_labelModes.Add(target->m_labelMode);
}

void CFormEditView::OnSelChange()
{
    if (m_bulkDepth > 0 || m_quiet > 0)
        return;
    // Taken at the update pass, once for all the moves of the caret since the last one.
    m_bSelectionMoved = true;
    ScheduleUpdate();
}

void CFormEditView::TakeSelection()
{
    const QTextCursor cursor = textCursor();
    const int ends[] = {cursor.selectionStart(), cursor.selectionEnd()};
    const std::vector<long> positions = ToProgramPositions(*document(), ends);
    m_selectionStart = positions[0];
    m_selectionEnd = positions[1];
    m_bSelectionMoved = false;
    // With markers at 5 and 20, a caret going from 8 to 12 stays with the first target and marks
    // nothing; going on to 21 marks the selection.
    if (FindTargetBefore(m_selectionStart) != m_firstSelected || FindTargetBefore(m_selectionEnd) != m_lastSelected)
        m_dirty |= DIRTY_SELECTION;
}

void CFormEditView::OnChange(int position, int removed, int added)
{
    // The editor's own colouring moves nothing; what it rebuilds is scanned afterwards.
    if (m_quiet > 0)
        return;
    // The program is rewriting the text: the positions are found afresh later, and the document's
    // modified flag is left to the caller.
    if (m_bulkDepth > 0) {
        m_bFullRescan = true;
        return;
    }
    TrackChange(position, removed, added);
    m_document.SetModifiedFlag();
    m_dirty |= DIRTY_MARKERS;
    // The selection is the one of the last pass. If it lies within one target, the edit is taken
    // to touch that target's text, which is flagged so that Relabel reads its label again.
    if (m_firstSelected && m_firstSelected == m_lastSelected)
        m_firstSelected->SetFlags(CHANGED_ALL);
    ScheduleUpdate();
}

// Puts a marker at the caret, over any selection: DoDataExchange selects the template's # so that
// the marker takes its place. The target may be a local of the caller, as in OnCommand, so its
// address must not be kept beyond the call.
void CFormEditView::InsertTarget(CQNTarget& target)
{
    target.m_changed = CHANGED_LABEL;
    auto object = std::make_unique<CMarkerObject>();
    CMarkerObject& marker = *object;
    const int id = AddItem(std::move(object));
    // SetTarget comes before the format is made, because the kind that picks the colour below is
    // read from the marker, which starts out without a target.
    m_items[id]->SetTarget(&target);
    QTextCursor cursor = textCursor();
    QTextCharFormat format = WithoutMarker(cursor.charFormat());
    format.merge(MarkerFormat(id, marker));
    format.setForeground(LabelColor(marker.GetKind()));
    cursor.insertText(QString(QChar(OBJECT_REPLACEMENT)), format);
    cursor.clearSelection();
    setTextCursor(cursor);
}

void CFormEditView::DoDataExchange(bool save)
{
    // Relabel sets the modified flag on the way; what stood before is put back at the end, as
    // neither direction is an edit of the operator's.
    const bool modified = m_document.IsModified();
    SetBulkUpdate(true);
    CFormInfo& form = m_document.m_qnDoc.m_formInfo;
    if (save) {
        // Pending edits are taken in first: the loop below relies on marker positions that fit the
        // text.
        SyncTargets(true);
        form.Clear();
        const auto& outgoing = m_document.m_qnDoc.Settings<CPrefsOutgoing>(PREFS_OUTGOING);
        const std::string text = GetRichEditTextRange(*this, 0, GetRichEditTextLength(*this));
        int next = 0;
        for (std::size_t p = 0; p < text.size(); ++p) {
            const CQNTarget* marker = m_targets.GetAt(next);
            if (marker && marker->m_markerPos == static_cast<long>(p)) {
                std::unique_ptr<CQNTarget> copy = CloneTarget(*marker);
                if (copy->GetType() == TARGET_RESPONSE) {
                    std::string opening;
                    std::string closing;
                    static_cast<const CQNResponse*>(marker)->GetDelimiters(opening, closing);
                    // With 6 characters of message so far and [ and ] as delimiters, the text
                    // position becomes 7, between the two, and the message grows to 8. A question
                    // adds nothing to the message.
                    form.m_messageText += opening;
                    copy->m_textPos = static_cast<std::int32_t>(form.m_messageText.size());
                    form.m_messageText += closing;
                } else {
                    copy->m_textPos = static_cast<std::int32_t>(form.m_messageText.size());
                }
                copy->m_markerPos = static_cast<std::int32_t>(p);
                // The template holds one # per marker, whose m_markerPos tells it from a # the
                // operator typed.
                form.m_templateText += '#';
                form.m_targets.Add(std::move(copy));
                ++next;
                continue;
            }
            // The template keeps the character as it is. The message gets one newline per line
            // end: from \r\n the \r becomes the newline and the \n behind it is dropped, while a
            // \n on its own stays.
            const char c = text[p];
            form.m_templateText += c;
            // A tab becomes a fixed number of spaces, not a step to the next stop: with a size of
            // 4, a tab b gives a, four spaces, b. A negative size counts as 0 and drops the tab.
            if (c == '\t' && outgoing.m_bTabsToSpaces)
                form.m_messageText.append(static_cast<std::size_t>(std::max(outgoing.m_tabSize, 0)), ' ');
            else if (c == '\r')
                form.m_messageText += '\n';
            else if (c != '\n' || p == 0 || text[p - 1] != '\r')
                form.m_messageText += c;
        }
        form.LinkTargets();
    } else {
        bool failed = false;
        {
            const bool undo = document()->isUndoRedoEnabled();
            // Loading is not to be undone, and the old history would refer to text and items that
            // are gone.
            document()->setUndoRedoEnabled(false);
            SetRichEditText(*this, {});
            m_markerFormats.clear();
            // The list, the links and the selection lead to targets held through m_items, so all
            // go together; one left set would point at a freed target.
            m_targets.SetSize(0);
            m_targetItems.clear();
            m_items.clear();
            m_firstTarget = m_firstSelected = m_lastSelected = nullptr;
            m_firstSelectedQuestion = m_lastSelectedQuestion = nullptr;
            AppendRichEditText(nullptr, this, 0, form.m_templateText);
            const std::string& templateText = form.m_templateText;
            // From the last marker back, so that the positions of the earlier ones still hold. A marker whose
            // place holds no "#" is kept too, once the others stand.
            std::vector<CQNTarget*> misplaced;
            for (int i = form.m_targets.GetSize() - 1; i >= 0; --i) {
                CQNTarget& target = *form.m_targets.GetAt(i);
                const long position = target.m_markerPos;
                if (position < 0 || position >= static_cast<long>(templateText.size()) ||
                    templateText[static_cast<std::size_t>(position)] != '#') {
                    misplaced.push_back(&target);
                    continue;
                }
                // A marker at 7 selects 7 to 8, the # alone, and InsertTarget writes over it, so
                // the text keeps its length.
                QTextCursor cursor(document());
                cursor.setPosition(ToQtPosition(*document(), position));
                cursor.setPosition(ToQtPosition(*document(), position + 1), QTextCursor::KeepAnchor);
                setTextCursor(cursor);
                InsertTarget(target);
            }
            for (CQNTarget* target : misplaced) {
                QTextCursor cursor(document());
                cursor.setPosition(ToQtPosition(*document(), std::max<long>(target->m_markerPos, 0)));
                setTextCursor(cursor);
                InsertTarget(*target);
            }
            failed = !misplaced.empty();
            document()->setUndoRedoEnabled(undo);
        }
        QTextCursor start(document());
        setTextCursor(start);
        // OnSelChange is silent during a bulk update, so the caret's new place is noted by hand.
        m_selectionStart = m_selectionEnd = 0;
        m_bSelectionMoved = false;
        SyncTargets(true);
        if (failed)
            m_document.m_qnDoc.ReportError(LOAD_ERROR);
    }
    SetBulkUpdate(false);
    m_document.SetModifiedFlag(modified);
}

void CFormEditView::SelectFields(int first, int last)
{
    if (m_bUpdating)
        return;
    m_bUpdating = true;
    const CQNTarget* from = m_targets.GetAt(first);
    const CQNTarget* to = m_targets.GetAt(std::max(first, last));
    if (from && to) {
        QTextCursor cursor(document());
        // The selection runs from behind the first marker to one past the last marker's end:
        // markers at 5 and 20 give 6 to 22. FindTargetBefore looks strictly before a position, so
        // 6 finds the first target and 22 the last, and the rows stay as chosen. For one field at
        // 5, 6 to 7 is still not empty.
        cursor.setPosition(ToQtPosition(*document(), from->m_markerPos + 1));
        cursor.setPosition(ToQtPosition(*document(), to->m_markerPos + 2), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    m_bUpdating = false;
}

void CFormEditView::ShowFindDialog(bool replace)
{
    if (!m_findDialog)
        m_findDialog = new CFormEditFindDialog(*this);
    // A locked form can be searched but not changed, so it gets the find window even when replace
    // is asked for.
    m_findDialog->Open(replace && !IsLocked());
}

// Returns true for each command that belongs here, also when the lock keeps it from acting, so the
// caller sees it as handled.
bool CFormEditView::OnCommand(int id)
{
    if (id >= ID_QUESTION_TYPE_FIRST && id <= ID_QUESTION_TYPE_LAST) {
        if (!IsLocked())
            OnQuestionType(id - ID_QUESTION_TYPE_FIRST);
        return true;
    }
    if (id >= ID_DELIMITER_FIRST && id <= ID_DELIMITER_LAST) {
        if (!IsLocked())
            OnDelimiter(id - ID_DELIMITER_FIRST);
        return true;
    }
    if (id >= ID_TEXT_LOCATION_FIRST && id <= ID_TEXT_LOCATION_LAST) {
        if (!IsLocked())
            OnTextLocation(id - ID_TEXT_LOCATION_FIRST);
        return true;
    }
    switch (id) {
    case ID_INSERT_QUESTION:
    case ID_INSERT_RESPONSE:
        if (!IsLocked()) {
            if (!hasFocus())
                setFocus(Qt::OtherFocusReason);
            if (id == ID_INSERT_QUESTION) {
                CQNQuestion question;
                InsertTarget(question);
            } else {
                CQNResponse response;
                InsertTarget(response);
            }
        }
        return true;
    case ID_EDIT_UNDO:
        undo();
        return true;
    case ID_EDIT_REDO:
        redo();
        return true;
    case ID_EDIT_CUT:
        cut();
        return true;
    case ID_EDIT_COPY:
        copy();
        return true;
    case ID_EDIT_PASTE:
        paste();
        return true;
    case ID_EDIT_SELECT_ALL:
        selectAll();
        return true;
    case ID_EDIT_FIND:
        ShowFindDialog(false);
        return true;
    case ID_EDIT_REPLACE:
        ShowFindDialog(true);
        return true;
    case ID_FILE_PRINT:
        PrintWithDialog([this](QPrinter& printer) { PrintPages(printer); }, this);
        return true;
    case ID_FILE_PRINT_PREVIEW:
        ShowPrintPreview([this](QPrinter& printer) { PrintPages(printer); }, this);
        return true;
    case ID_FILE_PRINT_SETUP:
        ShowPrintSetup(this);
        return true;
    default:
        return false;
    }
}

void CFormEditView::PrintPages(QPrinter& printer) const
{
    // A copy takes the page size, so the editor keeps its own layout; the copy draws the markers too.
    const std::unique_ptr<QTextDocument> pages(document()->clone());
    new CMarkerRenderer(*pages, [this](int id) -> const std::string* {
        const CMarkerObject* object = ObjectFor(id);
        return object ? &object->GetSymbol() : nullptr;
    });
    pages->print(&printer);
}

bool CFormEditView::OnUpdateCommand(int id, CCommandState& state)
{
    const bool locked = IsLocked();
    const auto inRange = [id](int first, int last) { return id >= first && id <= last; };
    if (inRange(ID_QUESTION_TYPE_FIRST, ID_QUESTION_TYPE_LAST) || inRange(ID_DELIMITER_FIRST, ID_DELIMITER_LAST) ||
        inRange(ID_TEXT_LOCATION_FIRST, ID_TEXT_LOCATION_LAST)) {
        // A pass may still be waiting for the timer; the checks have to show the selection as it
        // is now.
        SyncTargets(false);
        state.m_bEnabled = !locked;
        if (inRange(ID_QUESTION_TYPE_FIRST, ID_QUESTION_TYPE_LAST))
            state.m_bChecked = m_types.Has(id - ID_QUESTION_TYPE_FIRST);
        else if (inRange(ID_DELIMITER_FIRST, ID_DELIMITER_LAST))
            state.m_bChecked = m_delimiters.Has(id - ID_DELIMITER_FIRST);
        else
            state.m_bChecked = m_labelModes.Has(id - ID_TEXT_LOCATION_FIRST);
        return true;
    }
    const bool selection = textCursor().hasSelection();
    switch (id) {
    case ID_INSERT_QUESTION:
    case ID_INSERT_RESPONSE:
    case ID_EDIT_REPLACE:
        state.m_bEnabled = !locked;
        return true;
    case ID_EDIT_UNDO:
        state.m_bEnabled = !locked && document()->isUndoAvailable();
        return true;
    case ID_EDIT_REDO:
        state.m_bEnabled = !locked && document()->isRedoAvailable();
        return true;
    case ID_EDIT_CUT:
        state.m_bEnabled = !locked && selection;
        return true;
    case ID_EDIT_COPY:
        state.m_bEnabled = selection;
        return true;
    case ID_EDIT_PASTE:
        state.m_bEnabled = !locked && canPaste();
        return true;
    case ID_EDIT_SELECT_ALL:
    case ID_EDIT_FIND:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
    case ID_FILE_PRINT_SETUP:
        return true;
    default:
        return false;
    }
}

QMimeData* CFormEditView::createMimeDataFromSelection() const
{
    // QTextEdit calls this for copying, cutting and dragging. Markers go along as pieces of their
    // own, from which insertFromMimeData can rebuild them.
    const QTextCursor cursor = textCursor();
    return FormPiecesToMime(ReadFormPieces(*document(), cursor.selectionStart(), cursor.selectionEnd(),
                                           [this](int id) { return ObjectFor(id); }));
}

bool CFormEditView::canInsertFromMimeData(const QMimeData* source) const
{
    return source && (HasFormPieces(*source) || source->hasText());
}

void CFormEditView::insertFromMimeData(const QMimeData* source)
{
    if (!source || IsLocked())
        return;
    std::vector<FormPiece> pieces;
    if (auto form = FormPiecesFromMime(*source))
        pieces = std::move(*form);
    else if (source->hasText())
        pieces.push_back({source->text(), std::nullopt});
    else
        return;

    // Pasted text takes the editor's own character format; only the markers keep what they carry.
    QTextCharFormat plain;
    plain.setFont(document()->defaultFont());
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    bool markers = false;
    for (const FormPiece& piece : pieces) {
        if (piece.marker) {
            // A pasted marker gets a new id and its own object, so two pastes of one question give
            // two separate targets.
            const int id = AddItem(std::make_unique<CMarkerObject>(*piece.marker));
            QTextCharFormat format = plain;
            format.merge(MarkerFormat(id, *piece.marker));
            format.setForeground(LabelColor(piece.marker->GetKind()));
            cursor.insertText(QString(QChar(OBJECT_REPLACEMENT)), format);
            markers = true;
        } else {
            QString text = InCodePage(piece.text);
            // The pair goes first: a lone \r replaced before it would turn one \r\n into two line
            // breaks.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text.replace(QChar(u'\r'), QChar(u'\n'));
            // The object character stands for markers alone and must not come in through plain
            // text.
            text.remove(QChar(OBJECT_REPLACEMENT));
            cursor.insertText(text, plain);
        }
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
    if (markers)
        m_dirty = DIRTY_ALL;
    ScheduleUpdate();
}

void CFormEditView::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    QTextCursor cursor = textCursor();
    // Text typed behind a marker would take the marker's format.
    if (!text.isEmpty() && !cursor.hasSelection() && IsMarkerFormat(cursor.charFormat())) {
        // Without a selection this sets only the format for the next typing and leaves the text
        // alone.
        cursor.setCharFormat(WithoutMarker(cursor.charFormat()));
        setTextCursor(cursor);
    }
    const QString kept = InCodePage(text);
    // The event's text cannot be altered, so a copy with the kept characters goes to QTextEdit,
    // and its answer is handed back so that a key not used is still passed on.
    if (kept != text) {
        QKeyEvent replaced(event->type(), event->key(), event->modifiers(), kept, event->isAutoRepeat(),
                           static_cast<ushort>(event->count()));
        QTextEdit::keyPressEvent(&replaced);
        event->setAccepted(replaced.isAccepted());
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CFormEditView::inputMethodEvent(QInputMethodEvent* event)
{
    const QString kept = InCodePage(event->commitString());
    if (kept == event->commitString()) {
        QTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent replaced(event->preeditString(), event->attributes());
    replaced.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QTextEdit::inputMethodEvent(&replaced);
}

void CFormEditView::mouseMoveEvent(QMouseEvent* event)
{
    const long position = GetRichEditCharFromPos(*this, event->position().toPoint());
    std::string status;
    // The target is the one whose marker stands before the pointer; ahead of the first marker the
    // status is emptied.
    if (const CQNTarget* target = FindTargetBefore(position))
        status = Sprintf(target->GetType() == TARGET_RESPONSE ? STATUS_RESPONSE : STATUS_QUESTION, target->GetName(),
                         target->m_label);
    m_document.m_qnDoc.SetStatusText(status);
    QTextEdit::mouseMoveEvent(event);
}
