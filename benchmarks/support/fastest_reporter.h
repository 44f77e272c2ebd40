#pragma once
// Keeps the fastest repetition of each benchmark, by function name, so that a program can print the ratio of
// its own time to a floor measured in the same run ("ratio NAME VALUE GOAL", read by scripts/benchmark).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class CFastestReporter : public benchmark::ConsoleReporter
{
public:
    CFastestReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            const double time = run.GetAdjustedRealTime();
            if (!m_fastest.count(name) || time < m_fastest[name])
                m_fastest[name] = time;
        }
    }
    std::map<std::string, double> m_fastest;
};
