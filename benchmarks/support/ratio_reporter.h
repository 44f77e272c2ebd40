#pragma once
// Prints, after the usual table, one line "ratio NAME VALUE GOAL" for every run that set the counters "ratio" and
// "goal", and one line "figure NAME VALUE" for every run that set the counter "figure" (a ratio shown beside the
// goal's, with no goal of its own), and "figure NAME/WHAT VALUE" for a counter "figure_WHAT", which is what
// scripts/benchmark reads.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    CRatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto ratio = run.counters.find("ratio");
            const auto goal = run.counters.find("goal");
            if (ratio != run.counters.end() && goal != run.counters.end())
                m_lines.push_back("ratio " + run.benchmark_name() + " " + Number(ratio->second.value) + " " +
                                  Number(goal->second.value));
            for (const auto& [counter, value] : run.counters) {
                if (counter == FIGURE)
                    m_lines.push_back("figure " + run.benchmark_name() + " " + Number(value.value));
                else if (counter.starts_with(FIGURE + "_"))
                    m_lines.push_back("figure " + run.benchmark_name() + "/" + counter.substr(FIGURE.size() + 1) + " " +
                                      Number(value.value));
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::fflush(stdout);
        for (const std::string& line : m_lines)
            std::printf("%s\n", line.c_str());
    }

private:
    inline static const std::string FIGURE = "figure";

    static std::string Number(double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return text;
    }

    std::vector<std::string> m_lines;
};

// A main that reports through CRatioReporter.
#define QN_BENCHMARK_MAIN()                                                                                            \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        benchmark::Initialize(&argc, argv);                                                                            \
        CRatioReporter reporter;                                                                                       \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                                                  \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
