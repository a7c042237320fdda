// Parses avatar records with our message classes and with stock generated code, turn by turn, in the processor time of
// this thread so that a busy machine's preemptions and the process's other threads fall on neither side. The counter
// "ours/stock" should stay at or below 1.5: against a fresh stock message for the 4 MB record, whose time is copying
// its blobs, and also against a stock message on an arena for the record of small fields, whose time is the fields.

#include "AvatarDef.pb.h"
#include "bench/Stopwatch.h"
#include "io/Stream.h"
#include "net/schema/AvatarDef.h"

#include <benchmark/benchmark.h>
#include <google/protobuf/arena.h>

#include <vector>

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

/// About 52 KB of pairs of every kind, none larger than a few dozen bytes: an answer of ids, stamps and settings.
Bytes EncodedSmallFields() {
    auto avatar = qn::AvatarData::CreateBuilder();
    for (int key = 0; key < 800; ++key) {
        avatar.AddSPair(qn::KeyValueString::CreateBuilder().SetKey(key).SetValue("closet-item-0123456789").Build());
        avatar.AddIPair(qn::KeyValueInteger::CreateBuilder().SetKey(key).SetValue(1'700'000'000u + key).Build());
        avatar.AddFPair(qn::KeyValueFloat::CreateBuilder().SetKey(key).SetValue(0.25f * key).Build());
        avatar.AddBPair(qn::KeyValueBytes::CreateBuilder().SetKey(key).SetValue(Bytes(12, 0x5A)).Build());
    }
    return avatar.Build().ToByteArray();
}

/// A stock message of its own for every parse, as a caller without an arena makes it.
bool ParseFreshStock(const Bytes& bytes) {
    return stock::AvatarData().ParseFromArray(bytes.data(), std::ssize(bytes));
}

/// A stock message on an arena whose blocks are kept from parse to parse, as a server that parses many answers
/// reuses it: the strongest stock form for many small fields. Resetting an arena frees every block it allocated, so it
/// is given a first block of its own, large enough for the whole record, which a reset keeps.
class ArenaStock {
public:
    ArenaStock() : m_block(1 << 20), m_arena(Options(m_block)) {}
    ArenaStock(const ArenaStock&) = delete;
    ArenaStock& operator=(const ArenaStock&) = delete;

    bool operator()(const Bytes& bytes) {
        m_arena.Reset();
        auto* avatar = google::protobuf::Arena::CreateMessage<stock::AvatarData>(&m_arena);
        return avatar->ParseFromArray(bytes.data(), std::ssize(bytes));
    }

private:
    static google::protobuf::ArenaOptions Options(std::vector<char>& block) {
        google::protobuf::ArenaOptions options;
        options.initial_block = block.data();
        options.initial_block_size = block.size();
        return options;
    }

    std::vector<char> m_block;
    google::protobuf::Arena m_arena;
};

template <class Parse, class Stock>
void CompareWithStock(benchmark::State& state, const Bytes& bytes, const Parse& parse, Stock&& stock) {
    double ours = 0;
    double theirs = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        ours += ThreadSecondsOf(1, [&] { return parse().BPairCount(); });
        theirs += ThreadSecondsOf(1, [&] { return stock(bytes); });
    }
    state.counters["ours/stock"] = ours / theirs;
}

template <class Stock>
void CompareBytesWithStock(benchmark::State& state, const Bytes& bytes, Stock&& stock) {
    CompareWithStock(
        state, bytes, [&] { return qn::AvatarData::ParseFrom(bytes); }, stock);
}

void ParseAvatarFromBytes(benchmark::State& state) {
    CompareBytesWithStock(state, EncodedAvatar(), ParseFreshStock);
}
BENCHMARK(ParseAvatarFromBytes)->Unit(benchmark::kMicrosecond);

/// The road that a server's answer takes.
void ParseAvatarFromStream(benchmark::State& state) {
    const Bytes bytes = EncodedAvatar();
    const auto stream = MakeRef<AIO::Stream>(ByteView(bytes), AIO::ReadWriteMode::Read);
    CompareWithStock(
        state, bytes,
        [&] {
            stream->Reset(true, false);
            return qn::AvatarData::ParseFrom(*stream);
        },
        ParseFreshStock);
}
BENCHMARK(ParseAvatarFromStream)->Unit(benchmark::kMicrosecond);

void ParseSmallFieldsAgainstFreshStock(benchmark::State& state) {
    CompareBytesWithStock(state, EncodedSmallFields(), ParseFreshStock);
}
BENCHMARK(ParseSmallFieldsAgainstFreshStock)->Unit(benchmark::kMicrosecond);

void ParseSmallFieldsAgainstArenaStock(benchmark::State& state) {
    ArenaStock stock;
    CompareBytesWithStock(state, EncodedSmallFields(), stock);
}
BENCHMARK(ParseSmallFieldsAgainstArenaStock)->Unit(benchmark::kMicrosecond);

} // namespace
