// A keystroke in a form of 500 questions (each with three responses), with the update that follows: the key
// reaches the form editor, and the update pass brings the markers, labels, colours and field controls up to
// date. The floor is the same key in a plain QTextEdit that holds the same text, with its own update. Both
// type a letter into a response's label in the middle of the form and take it back, so the text stays the same.

#include "benchmarks/support/ratio_reporter.h"
#include "engine/document/quorin_doc.h"
#include "foundation/ui/rich_edit.h"
#include "platform/core/format.h"
#include "shell/views/form_edit_view.h"
#include "shell/views/qn_pane_edit.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

constexpr int QUESTIONS = 500;
constexpr int RESPONSES = 3;
// The editor may take at most this many times as long as the plain one.
constexpr double GOAL = 5.0;
constexpr int KEYS_PER_ROUND = 100;
constexpr int ROUNDS = 7;
constexpr QSize WINDOW_SIZE(900, 700);

void BuildForm(CFormInfo& form)
{
    for (int q = 1; q <= QUESTIONS; ++q) {
        form.m_templateText +=
            Sprintf("Question %ld: How do you rate item %ld? ", static_cast<long>(q), static_cast<long>(q));
        auto question = std::make_unique<CQNQuestion>();
        question->m_markerPos = static_cast<std::int32_t>(form.m_templateText.size());
        form.m_targets.Add(std::move(question));
        form.m_templateText += "#\r\n";
        for (int r = 1; r <= RESPONSES; ++r) {
            form.m_templateText += "  ";
            auto response = std::make_unique<CQNResponse>();
            response->m_markerPos = static_cast<std::int32_t>(form.m_templateText.size());
            form.m_targets.Add(std::move(response));
            form.m_templateText += Sprintf("# Option %ld\r\n", static_cast<long>(r));
        }
        form.m_templateText += "\r\n";
    }
    form.LinkTargets();
}

// The caret at the end of the first response's label of the middle question.
void PlaceCaret(QTextEdit& control)
{
    const int block = (QUESTIONS / 2) * (RESPONSES + 2) + 1;
    QTextCursor cursor(control.document()->findBlockByNumber(block));
    cursor.movePosition(QTextCursor::EndOfBlock);
    control.setTextCursor(cursor);
}

// Seconds for the keys of one round: a letter and its removal, each with the update that follows.
template <class Update>
double TimeRound(QTextEdit& control, Update update)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < KEYS_PER_ROUND / 2; ++i) {
        QTest::keyClick(&control, Qt::Key_X);
        update();
        QTest::keyClick(&control, Qt::Key_Backspace);
        update();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void KeystrokeIn500QuestionForm(benchmark::State& state)
{
    CQuorinDoc document;
    BuildForm(document.m_qnDoc.m_formInfo);
    CQNPaneEdit pane(document, PANE_EDIT, nullptr);
    const auto loadStart = std::chrono::steady_clock::now();
    pane.Create();
    const double load = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    pane.resize(WINDOW_SIZE);
    pane.show();
    CFormEditView& editor = pane.Editor();

    QTextEdit plain;
    plain.document()->setDefaultFont(editor.document()->defaultFont());
    plain.setPlainText(editor.toPlainText().replace(QChar(OBJECT_REPLACEMENT), QChar(u'#')));
    plain.resize(WINDOW_SIZE);
    plain.show();
    QApplication::processEvents();

    PlaceCaret(editor);
    PlaceCaret(plain);
    editor.UpdateControls();
    const auto plainUpdate = [] { QApplication::processEvents(); };
    const auto editorUpdate = [&editor] {
        QApplication::processEvents();
        // The pass has run from the event loop; this finds nothing left to do.
        editor.UpdateControls();
    };

    double ours = 0;
    double floor = 0;
    for (auto _ : state) {
        ours = floor = 1e9;
        for (int round = 0; round < ROUNDS; ++round) {
            floor = std::min(floor, TimeRound(plain, plainUpdate));
            ours = std::min(ours, TimeRound(editor, editorUpdate));
        }
    }
    state.counters["ratio"] = ours / floor;
    state.counters["goal"] = GOAL;
    state.counters["editor_us"] = ours / KEYS_PER_ROUND * 1e6;
    state.counters["plain_us"] = floor / KEYS_PER_ROUND * 1e6;
    // Building the editor with its 2,000 markers from the stored form, for the record.
    state.counters["load_ms"] = load * 1e3;
}

} // namespace

BENCHMARK(KeystrokeIn500QuestionForm)->Unit(benchmark::kMillisecond)->Iterations(1);
