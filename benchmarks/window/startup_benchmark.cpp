// From starting a process to the first painted form: this program run as the start-up of Quorin (settings,
// main window, one new form in its window, shown) until the form window paints, beside a program that shows
// an empty Qt main window until that paints, which is the floor. Both are started alternately, as separate
// processes, and each says "painted" on its first paint.

#include "benchmarks/window/window_benchmarks.h"
#include "shell/app/quorin_app.h"
#include "shell/frames/child_frame.h"
#include "shell/frames/form_documents.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace {

constexpr double GOAL = 2.0;
constexpr int ROUNDS = 10;
constexpr int WAIT_MS = 30000;

// Says "painted" and ends at the first paint inside a form window.
class CFirstFormPaint : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        for (const QWidget* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (dynamic_cast<const CChildFrame*>(w)) {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                _exit(0);
            }
        }
        return false;
    }
};

// Nanoseconds from starting the program to its "painted".
double TimeToFirstPaint(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    while (!process.canReadLine())
        if (!process.waitForReadyRead(WAIT_MS))
            std::abort();
    const double elapsed = static_cast<double>(clock.nsecsElapsed());
    process.waitForFinished(WAIT_MS);
    return elapsed;
}

void StartToFirstPaintedForm(benchmark::State& state)
{
    // Settings from an earlier run: a first start would stop at its notice.
    CQuorinApp().SaveSettings();
    const QString self = QCoreApplication::applicationFilePath();
    double floor = std::numeric_limits<double>::max();
    double ours = std::numeric_limits<double>::max();
    for (auto _ : state) {
        for (int round = 0; round < ROUNDS; ++round) {
            floor = std::min(floor, TimeToFirstPaint(QUORIN_EMPTY_WINDOW_PROGRAM, {}));
            ours = std::min(ours, TimeToFirstPaint(self, {FIRST_FORM_ARGUMENT}));
        }
    }
    state.counters["ours_ms"] = ours / 1e6;
    state.counters["floor_ms"] = floor / 1e6;
    state.counters["ratio"] = ours / floor;
    state.counters["goal"] = GOAL;
}

BENCHMARK(StartToFirstPaintedForm)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int RunFirstForm()
{
    CFirstFormPaint painted;
    qApp->installEventFilter(&painted);
    CQuorinApp app;
    CFormDocuments documents(app);
    app.SetDocumentManager(&documents);
    if (!app.InitInstance({}))
        return 1;
    return QApplication::exec();
}
