// From starting a process to the first painted form: Quorin's start-up (settings, main window, one new form in
// its window, shown) until the form window paints, in a program linked as Quorin is, beside two floors: a program
// that shows an empty Qt main window until that paints, and the same empty window linked against every library
// that Quorin links, so that the dynamic loader does for it what it does for Quorin. The goal is against the
// second floor; the ratio to the first is shown beside it. So is the time of the linked window given "--text"
// (a status bar and a line in each face that the form window shows) against the linked floor: what text alone
// takes of the goal. All four are started in turn, as separate processes, and each says "painted" on its first
// paint.

#include "shell/app/quorin_app.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr double GOAL = 2.0;
constexpr int ROUNDS = 10;
constexpr int WAIT_MS = 30000;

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
    double floor = std::numeric_limits<double>::max();
    double linkedFloor = std::numeric_limits<double>::max();
    double textWindow = std::numeric_limits<double>::max();
    double ours = std::numeric_limits<double>::max();
    for (auto _ : state) {
        for (int round = 0; round < ROUNDS; ++round) {
            floor = std::min(floor, TimeToFirstPaint(QUORIN_EMPTY_WINDOW_PROGRAM, {}));
            linkedFloor = std::min(linkedFloor, TimeToFirstPaint(QUORIN_LINKED_WINDOW_PROGRAM, {}));
            textWindow = std::min(textWindow, TimeToFirstPaint(QUORIN_LINKED_WINDOW_PROGRAM, {"--text"}));
            ours = std::min(ours, TimeToFirstPaint(QUORIN_FIRST_FORM_PROGRAM, {}));
        }
    }
    state.counters["ours_ms"] = ours / 1e6;
    state.counters["floor_ms"] = floor / 1e6;
    state.counters["linked_floor_ms"] = linkedFloor / 1e6;
    state.counters["text_window_ms"] = textWindow / 1e6;
    state.counters["figure"] = ours / floor;
    state.counters["figure_text_window"] = textWindow / linkedFloor;
    state.counters["ratio"] = ours / linkedFloor;
    state.counters["goal"] = GOAL;
}

BENCHMARK(StartToFirstPaintedForm)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
