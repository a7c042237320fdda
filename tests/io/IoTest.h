/*
 * Support shared by the tests of streams and framed files: conversions to bytes, a matcher for
 * exact error messages, a stored object driven by callbacks, and a fixture that counts native
 * objects.
 */
#pragma once

#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"
#include "io/Utility.h"
#include "tests/support/EngineTest.h"

namespace test {

inline Bytes BytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

inline Bytes BytesOf(const AIO::Stream& stream) {
    return AIO::DataChunk(stream.natvieHandle()).ToBytes();
}

/// `EXPECT_THAT([&] { … }, Raises<FormatError>("text"))`.
template <class Error>
auto Raises(const std::string& message) {
    return testing::ThrowsMessage<Error>(testing::StrEq(message));
}

/// A stored class whose fields the test supplies.
struct Scripted final : AIO::IVNSerialization {
    AIO::FileTag headerTag() const override { return tag; }
    std::uint32_t latestVersion() const override { return version; }
    void WriteTo(AIO::ABinaryWriter& writer) const override { write(writer); }
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& info) override {
        // Kept before the payload is read, so the header can be examined even when read throws.
        header = info;
        read(reader);
    }

    AIO::FileTag tag = AIO::FileInfo::MakeTag("test");
    std::uint32_t version = 3;
    std::function<void(AIO::ABinaryWriter&)> write = [](AIO::ABinaryWriter& writer) { writer.Write(0x01020304); };
    std::function<void(AIO::ABinaryReader&)> read = [](AIO::ABinaryReader&) {};
    AIO::FileInfo header{};
};

/// Also checks that the test leaves no native object behind.
class IoTest : public EngineTest {
protected:
    void TearDown() override { EXPECT_EQ(Object_GetLiveCount(), m_liveBefore); }

    std::string PathOf(const std::string& name) const { return data.path() / name; }

private:
    // Taken while the fixture is constructed. TearDown compares after the test body's locals are
    // gone but before the fixture's members are, so a native object still held by a member counts
    // as left behind.
    std::int64_t m_liveBefore = Object_GetLiveCount();
};

} // namespace test
