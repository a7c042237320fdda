// Parses a 4 MB avatar record with our message classes and with stock generated code, turn by turn. The counter
// "ours/stock" should stay at or below 1.5.

#include "AvatarDef.pb.h"
#include "bench/Stopwatch.h"
#include "io/Stream.h"
#include "net/schema/AvatarDef.h"

#include <benchmark/benchmark.h>

namespace {

namespace qn = com::corvantad::qn;

/// Eight large fields, as the textures and meshes are, and every wearable slot filled.
Bytes EncodedAvatar() {
    auto avatar = qn::AvatarData::CreateBuilder();
    const auto addBytes = [&](int key, std::size_t size) {
        avatar.AddBPair(qn::KeyValueBytes::CreateBuilder().SetKey(key).SetValue(Bytes(size, 0x5A)).Build());
    };
    for (int key = 0; key < 8; ++key)
        addBytes(key, 490'000);
    for (int key = 13; key < 13 + 38 * 5; key += 5) {
        avatar.AddSPair(qn::KeyValueString::CreateBuilder().SetKey(key).SetValue("closet-item-0123456789").Build());
        avatar.AddIPair(qn::KeyValueInteger::CreateBuilder().SetKey(key + 1).SetValue(key).Build());
        for (const int offset : {2, 3, 4})
            addBytes(key + offset, 700);
    }
    return avatar.Build().ToByteArray();
}

template <class Parse>
void CompareWithStock(benchmark::State& state, const Bytes& bytes, const Parse& parse) {
    double ours = 0;
    double stock = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        ours += SecondsOf([&] { return parse().BPairCount(); });
        stock += SecondsOf([&] { return stock::AvatarData().ParseFromArray(bytes.data(), std::ssize(bytes)); });
    }
    state.counters["ours/stock"] = ours / stock;
}

void ParseAvatarFromBytes(benchmark::State& state) {
    const Bytes bytes = EncodedAvatar();
    CompareWithStock(state, bytes, [&] { return qn::AvatarData::ParseFrom(bytes); });
}
BENCHMARK(ParseAvatarFromBytes)->Unit(benchmark::kMicrosecond);

/// The road that a server's answer takes.
void ParseAvatarFromStream(benchmark::State& state) {
    const Bytes bytes = EncodedAvatar();
    const auto stream = MakeRef<AIO::Stream>(ByteView(bytes), AIO::ReadWriteMode::Read);
    CompareWithStock(state, bytes, [&] {
        stream->Reset(true, false);
        return qn::AvatarData::ParseFrom(*stream);
    });
}
BENCHMARK(ParseAvatarFromStream)->Unit(benchmark::kMicrosecond);

} // namespace
