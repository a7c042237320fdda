#include "tools/ltc/LtcFit.h"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

namespace {

/// Rounding noise would otherwise be printed as "-0" or as digits that mean nothing.
double Tidy(double value) {
    return std::abs(value) < 1e-9 ? 0.0 : value;
}

} // namespace

int main() {
    const int threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    fmt::print(
        "// Written by ltc-fit (tools/ltc); do not edit. Each line: inverse xx, zx, xz, zz; magnitude; Fresnel.\n");
    for (const ltc::Entry& entry : ltc::FitTable(64, threads)) {
        fmt::print("{{{:.6g}, {:.6g}, {:.6g}, {:.6g}, {:.5g}, {:.5g}}},\n", Tidy(entry.inverse.x),
                   Tidy(entry.inverse.y), Tidy(entry.inverse.z), Tidy(entry.inverse.w), Tidy(entry.magnitude),
                   Tidy(entry.fresnel));
    }
}
