#pragma once
// The form editor: the form's text in which every question and response is a marker (marker_object.h). It
// keeps the targets in step with the text (order, numbers, labels and their colours) lazily, at the update
// pass that follows a change; drives the Edit pane's field controls; inserts markers; and turns the text into
// the document's CFormInfo when the form is stored, and back when it is loaded. The text with its markers is
// the working copy, CFormInfo the stored one. A locked form is read-only.
//
// Positions held in the targets are those of the form's template text (a line break counts two); the rich-edit
// helpers map them to Qt's.
//
// The field controls are driven from form_edit_controls.cpp.

#include "engine/model/marker_item.h"
#include "foundation/ks_array.h"
#include "shell/frames/command_target.h"
#include "shell/views/marker_object.h"

#include <QTextEdit>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CFormEditFindDialog;
class CFormEditListView;
class CPaneToolBar;
class CQuorinDoc;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPrinter;

// The commands of the Edit pane's tool bars: a question type, a delimiter style or a label mode is the offset
// from the first id of its range.
constexpr int ID_QUESTION_TYPE_FIRST = 32825;
constexpr int ID_QUESTION_TYPE_LAST = 32831;
constexpr int ID_DELIMITER_FIRST = 32850;
constexpr int ID_DELIMITER_LAST = 32854;
constexpr int ID_TEXT_LOCATION_FIRST = 1240;
constexpr int ID_TEXT_LOCATION_LAST = 1242;

// The Edit pane's controls that the editor drives; the pane owns them.
struct CFormEditControls
{
    QAbstractButton* insertQuestion = nullptr;
    QAbstractButton* insertResponse = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* width = nullptr;
    QComboBox* decimals = nullptr;
    QCheckBox* defaultName = nullptr;
    QLineEdit* labelText = nullptr;
    // Question types and delimiters.
    CPaneToolBar* fieldTools = nullptr;
    CPaneToolBar* locationTools = nullptr;
};

// The values one property takes over the selected fields; values outside 0 to MAX_VALUE are never held.
class CCheckStateSet
{
public:
    static constexpr int MAX_VALUE = 31;

    void Reset() { m_bits = 0; }
    void Add(int value);
    bool Has(int value) const { return value >= 0 && value <= MAX_VALUE && (m_bits >> value) & 1u; }

private:
    std::uint32_t m_bits = 0;
};

class CFormEditView : public QTextEdit, public CCommandTarget
{
public:
    CFormEditView(CQuorinDoc& document, QWidget* parent = nullptr);
    ~CFormEditView() override;

    void SetControls(const CFormEditControls& controls);
    void SetFieldList(CFormEditListView* list) { m_fieldList = list; }

    // Storing rebuilds the document's form from the text and markers; loading rebuilds the text from the form.
    // Neither changes whether the document counts as modified.
    void DoDataExchange(bool save);
    // Applies the program's text size and wraps the lines at the window's edge.
    void WrapChanged();
    // While on, the program rebuilds the text: no change or selection is noticed, nothing is drawn, and the
    // control is writable; afterwards it is read-only exactly when the form is locked. Calls nest.
    void SetBulkUpdate(bool on);

    // The last target whose marker stands before the position; null when none does.
    CQNTarget* FindTargetBefore(long position) const;
    // Brings the targets, their labels and colours, the field list and the selection state up to date with
    // the text; all does everything again.
    void SyncTargets(bool all);
    void UpdateSelectionState();
    // Inserts a marker holding a copy of the target in place of the selection; the caret stands behind it.
    void InsertTarget(CQNTarget& target);

    // The targets in text order; the markers own them.
    const CKSArray<CQNTarget>& Targets() const { return m_targets; }
    // Selects the text of the fields in rows first to last of the field list.
    void SelectFields(int first, int last);
    // The update pass: the targets are synchronised and the controls show the selection.
    void UpdateControls();

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CCommandState& state) override;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // What waits for the next update pass.
    enum DirtyFlags : int
    {
        DIRTY_NONE = 0,
        // The selection moved to other targets.
        DIRTY_SELECTION = 1,
        // Targets were changed by a command or a field control: they are relabelled.
        DIRTY_RELABEL = 2,
        // The markers may have been added, removed or moved.
        DIRTY_MARKERS = 4,
        DIRTY_ALL = -1,
    };

    struct Marker
    {
        int qtPosition;
        int id;
        QTextFormat format;
    };

    std::vector<Marker> FindMarkers() const;
    // The item of a marker; one that this editor has not seen yet is made from what its format keeps.
    CQuorinCntrItem& ItemFor(int id, const QTextFormat& format);
    const CMarkerObject* ObjectFor(int id) const;
    int AddItem(std::unique_ptr<CMarkerObject> object);
    bool RescanMarkers();
    void Relabel();
    bool IsLocked() const;
    bool IsOneQuestionSelected() const;
    void ScheduleUpdate();
    void OnSelChange();
    // The selection in the program's positions, and whether it now covers other targets.
    void TakeSelection();
    void OnChange(int position, int removed, int added);
    // Follows a change of the text in the markers' positions, or leaves them to a scan.
    void TrackChange(int position, int removed, int added);
    // A command on the selected questions or targets; the update pass relabels what it changed.
    void ChangeSelectedQuestions(const std::function<bool(CQNQuestion&)>& change);
    void OnQuestionType(int type);
    void OnDelimiter(int style);
    void OnTextLocation(int mode);
    // Edits of one question from the field controls: they reach its marker and mark the document modified.
    void QuestionEdited(CQNQuestion& question);
    void OnChangeName();
    void OnChangeWidth();
    void OnChangeDecimals(long decimals);
    void OnDefaultName();
    void OnChangeLabelText();
    void ShowFindDialog(bool replace);
    // The text with its markers on the printer's pages.
    void PrintPages(QPrinter& printer) const;

    CQuorinDoc& m_document;
    int m_dirty = -1;
    CQNTarget* m_firstTarget = nullptr;
    CQNTarget* m_firstSelected = nullptr;
    CQNTarget* m_lastSelected = nullptr;
    CQNQuestion* m_firstSelectedQuestion = nullptr;
    CQNQuestion* m_lastSelectedQuestion = nullptr;
    long m_selectionStart = 0;
    long m_selectionEnd = 0;
    bool m_bSelectionMoved = false;
    CCheckStateSet m_labelModes;
    CCheckStateSet m_types;
    CCheckStateSet m_delimiters;
    CFormEditControls m_controls;
    // Not owning: the items own the targets.
    CKSArray<CQNTarget> m_targets;
    std::vector<CQuorinCntrItem*> m_targetItems;
    // Qt's positions of the targets' markers, as far as the changes since the last scan were followed.
    std::vector<int> m_markerQt;
    bool m_bFullRescan = true;
    bool m_bUpdating = false;
    CFormEditListView* m_fieldList = nullptr;
    int m_bulkDepth = 0;
    // Set while the editor colours labels: the changes are its own.
    int m_quiet = 0;
    // Whether each format index of the document is a marker's, as far as seen.
    enum FormatKind : signed char
    {
        FORMAT_UNSEEN,
        FORMAT_TEXT,
        FORMAT_MARKER,
    };
    mutable std::vector<signed char> m_markerFormats;
    bool m_bShowingControls = false;
    // Every marker this editor has seen, by id; a marker that undo brings back finds its item here.
    std::map<int, std::unique_ptr<CQuorinCntrItem>> m_items;
    int m_nextId = 1;
    QTimer m_updateTimer;
    CFormEditFindDialog* m_findDialog = nullptr;
};
