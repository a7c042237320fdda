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
