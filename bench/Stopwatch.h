#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

/// How long one call takes. Benchmarks time two rivals turn by turn with it and report their ratio.
template <class Call>
double SecondsOf(const Call& call) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(call());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
