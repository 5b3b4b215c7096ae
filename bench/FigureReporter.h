// The console reporter the benchmarks share: it prints the usual table, keeps one counter of every
// case (the median over --benchmark_repetitions, as this machine's timings wander from run to run),
// and hands those figures to the benchmark's own comparison lines, printed after the table.

#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class FigureReporter : public benchmark::ConsoleReporter
{
public:
    // Figures are keyed "function/args", such as "blocks/block:32/automated:1".
    using Figures = std::map<std::string, double>;

    FigureReporter(std::string counterName, std::function<void(const Figures&)> printComparisons)
        : counter(std::move(counterName))
        , compare(std::move(printComparisons))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            const auto found = run.counters.find(counter);
            if (found == run.counters.end())
                continue;
            const auto name = run.run_name.function_name + "/" + run.run_name.args;
            if (run.run_type == Run::RT_Iteration)
                samples[name].push_back(found->second.value);
            else if (run.aggregate_name == "median") // --benchmark_report_aggregates_only
                medians[name] = found->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto figures = medians;
        for (auto& [name, values] : samples)
        {
            std::sort(values.begin(), values.end());
            figures[name] = values[values.size() / 2];
        }
        compare(figures);
    }

    // Calls pair(args, first, second) for every case of `second` whose arguments `first` has too.
    static void forEachPair(const Figures& figures, const std::string& first, const std::string& second,
                            const std::function<void(const std::string&, double, double)>& pair)
    {
        const auto prefix = second + "/";
        for (const auto& [name, value] : figures)
        {
            if (name.rfind(prefix, 0) != 0)
                continue;
            const auto args = name.substr(prefix.size());
            const auto other = figures.find(first + "/" + args);
            if (other != figures.end() && value > 0.0)
                pair(args, other->second, value);
        }
    }

private:
    std::string counter;
    std::function<void(const Figures&)> compare;
    std::map<std::string, std::vector<double>> samples;
    Figures medians;
};
