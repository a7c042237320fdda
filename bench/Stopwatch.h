#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

/// How long one call takes. Benchmarks time two rivals turn by turn with it and report their ratio.
template <class Call>
double SecondsOf(const Call& call) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(call());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The same in processor time, for calls so long that a busy machine would interrupt one rival more than the other.
template <class Call>
double ProcessorSecondsOf(const Call& call) {
    const std::clock_t start = std::clock();
    benchmark::DoNotOptimize(call());
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

/// Times `timed` and `baseline` turn by turn in processor time, the first as the iteration's time, and reports their
/// ratio as `ratio` and the baseline's mean milliseconds as `baselineMs`.
template <class Timed, class Baseline>
void CompareProcessorTime(benchmark::State& state, const Timed& timed, const Baseline& baseline, const char* ratio,
                          const char* baselineMs) {
    double timedSeconds = 0;
    double baselineSeconds = 0;
    for ([[maybe_unused]] const auto turn : state) {
        const double seconds = ProcessorSecondsOf(timed);
        state.SetIterationTime(seconds);
        timedSeconds += seconds;
        baselineSeconds += ProcessorSecondsOf(baseline);
    }
    state.counters[ratio] = timedSeconds / baselineSeconds;
    state.counters[baselineMs] = 1000 * baselineSeconds / static_cast<double>(state.iterations());
}

inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// Processor time of this thread for `count` calls, which no other thread's work can lengthen.
template <class Call>
double ThreadSecondsOf(int count, const Call& call) {
    const double start = ThreadSeconds();
    for (int i = 0; i < count; ++i)
        benchmark::DoNotOptimize(call());
    return ThreadSeconds() - start;
}

/// The middle of `values`, or the mean of the two in the middle.
inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

/// How many turns a benchmark that alternates its rivals runs: `turns`, or at most the number that the environment's
/// AVATAR_BENCH_TURNS gives, as a quick run that only checks that every benchmark still runs asks for. Never fewer
/// than 4, so that a quarter of the turns is still a turn and a median still has neighbours.
inline int TurnsOf(int turns) {
    const char* cap = std::getenv("AVATAR_BENCH_TURNS");
    if (!cap || !*cap)
        return turns;
    return std::min(turns, std::max(std::atoi(cap), 4));
}

/// The seconds of each turn of a rival and of its yardsticks, timed one after the other within the turn. Each figure is
/// the ratio of the medians of their turns, or of their minima: on a shared machine a turn that other work slows moves
/// a sum, and so a ratio of sums, where the middle of many turns that alternated stays where it is.
class TurnByTurn {
public:
    explicit TurnByTurn(std::size_t yardsticks) : m_yardsticks(yardsticks) {}

    void AddRival(double seconds) { m_rival.push_back(seconds); }
    void AddYardstick(std::size_t yardstick, double seconds) { m_yardsticks.at(yardstick).push_back(seconds); }

    double MedianRatio(std::size_t yardstick) const { return Median(m_rival) / Median(m_yardsticks.at(yardstick)); }
    double MinimumRatio(std::size_t yardstick) const { return Least(m_rival) / Least(m_yardsticks.at(yardstick)); }
    double RivalMedian() const { return Median(m_rival); }
    double YardstickMedian(std::size_t yardstick) const { return Median(m_yardsticks.at(yardstick)); }

private:
    static double Least(const std::vector<double>& values) {
        return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
    }

    std::vector<double> m_rival;
    std::vector<std::vector<double>> m_yardsticks;
};
