#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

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
