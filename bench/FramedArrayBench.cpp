// Writes and reads 16 MB of floats through a frame in memory, turn by turn with a plain copy into new memory and a
// CRC-32 of the same bytes. The counter "ours/floor" should stay at or below 2.
//
// Reads a list of names, turn by turn with copying the same names in memory. Each name read should cost one
// allocation, its own: "allocations/name" near 1.

#include "bench/Stopwatch.h"
#include "io/ABinaryWriter.h"
#include "io/Utility.h"
#include "tests/support/Allocations.h"

#include <zlib.h>

#include <numeric>

namespace {

constexpr std::size_t kByteCount = 16 << 20;

struct Samples final : AIO::IVNSerialization {
    AIO::FileTag headerTag() const override { return AIO::FileInfo::MakeTag("samples"); }
    std::uint32_t latestVersion() const override { return 0; }
    void WriteTo(AIO::ABinaryWriter& writer) const override { writer.Write(values); }
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo&) override { values = reader.ReadFloatArray(); }

    std::vector<float> values;
};

Samples MakeSamples() {
    Samples samples;
    samples.values.resize(kByteCount / sizeof(float));
    std::iota(samples.values.begin(), samples.values.end(), 0.0f);
    return samples;
}

template <class Call>
void CompareWithFloor(benchmark::State& state, const Samples& samples, const Call& call) {
    const auto copyAndCheck = [&] {
        const auto copy = std::make_unique_for_overwrite<Bytef[]>(kByteCount);
        std::memcpy(copy.get(), samples.values.data(), kByteCount);
        return crc32_z(0, copy.get(), kByteCount);
    };
    // Whichever side first makes the heap grow pays for pages that the other then finds ready.
    for (int warmUp = 0; warmUp < 2; ++warmUp) {
        benchmark::DoNotOptimize(call());
        benchmark::DoNotOptimize(copyAndCheck());
    }

    double ours = 0;
    double floor = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        ours += ProcessorSecondsOf(call);
        floor += ProcessorSecondsOf(copyAndCheck);
    }
    state.counters["ours/floor"] = ours / floor;
}

void WriteFloatArray(benchmark::State& state) {
    const Samples samples = MakeSamples();
    CompareWithFloor(state, samples, [&] { return ABase::Utility::WriteToDataChunk(samples)->length(); });
}
BENCHMARK(WriteFloatArray)->Unit(benchmark::kMillisecond);

void ReadFloatArray(benchmark::State& state) {
    const Samples samples = MakeSamples();
    const Ref<AIO::DataChunk> file = ABase::Utility::WriteToDataChunk(samples);
    CompareWithFloor(state, samples, [&] { return ABase::Utility::ReadFromFileBytes<Samples>(file)->values.back(); });
}
BENCHMARK(ReadFloatArray)->Unit(benchmark::kMillisecond);

struct Names final : AIO::IVNSerialization {
    AIO::FileTag headerTag() const override { return AIO::FileInfo::MakeTag("names"); }
    std::uint32_t latestVersion() const override { return 0; }
    void WriteTo(AIO::ABinaryWriter& writer) const override { writer.WriteArray(values); }
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo&) override {
        values.reserve(count);
        for (std::size_t left = reader.ReadCount(4); left > 0; --left)
            values.push_back(reader.ReadString());
    }

    std::size_t count = 0;
    std::vector<std::string> values;
};

void ReadStrings(benchmark::State& state) {
    Names names;
    for (int i = 0; i < 10'000; ++i)
        names.values.push_back(fmt::format("Bip01_Spine{}_Twist_Helper_Left_{:05}", i % 3, i));
    const Ref<AIO::DataChunk> file = ABase::Utility::WriteToDataChunk(names);
    Names read;
    read.count = names.values.size();

    double ours = 0;
    double floor = 0;
    std::size_t allocations = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        read.values.clear();
        read.values.shrink_to_fit();
        const std::size_t before = test::Allocations::Count();
        ours += SecondsOf([&] {
            ABase::Utility::ReadFromFileBytes(read, file);
            return read.values.size();
        });
        allocations += test::Allocations::Count() - before;
        floor += SecondsOf([&] { return std::vector(names.values).size(); });
    }
    state.counters["ours/floor"] = ours / floor;
    state.counters["allocations/name"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * names.values.size());
}
BENCHMARK(ReadStrings)->Unit(benchmark::kMicrosecond);

} // namespace
