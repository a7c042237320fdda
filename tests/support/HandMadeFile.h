#pragma once

#include "io/ABinaryWriter.h"
#include "io/Utility.h"
#include "io/VNSerializationExtensions.h"

#include <gtest/gtest.h>

namespace test {

/// A framed file that a test spells out field by field, without the writer of the class under test.
class HandMadeFile {
public:
    HandMadeFile(std::string_view tag, std::uint32_t version) { writer.BeginFile(tag, version); }

    template <class... Values>
    HandMadeFile& operator()(const Values&... values) {
        (writer.Write(values), ...);
        return *this;
    }
    HandMadeFile& Obsolete(std::string_view text) {
        writer.WriteObsolete(text);
        return *this;
    }

    Ref<AIO::DataChunk> Finish() {
        writer.EndFile();
        writer.Close();
        return MakeRef<AIO::DataChunk>(stream->natvieHandle());
    }
    template <class T>
    AIO::Stored<T> ReadAs() {
        return ABase::Utility::ReadFromFileBytes<T>(Finish());
    }

    Ref<AIO::Stream> stream = MakeRef<AIO::Stream>(0);
    AIO::ABinaryWriter writer{*stream};
};

inline Ref<AIO::DataChunk> Chunk(std::string_view text) {
    return MakeRef<AIO::DataChunk>(Bytes(text.begin(), text.end()));
}

inline std::string Text(const Ref<AIO::DataChunk>& chunk) {
    const Bytes bytes = chunk ? chunk->ToBytes() : Bytes();
    return {bytes.begin(), bytes.end()};
}

/// Damages the body of `original` in every place and frames it anew, so that no checksum stops the damage short of
/// the class's own reader. A cut body must be refused; a changed one must be refused or give a usable object.
template <class T>
void ExpectSurvivesDamage(const T& original) {
    const auto stream = MakeRef<AIO::Stream>(0);
    AIO::ABinaryWriter writer(*stream);
    original.WriteTo(writer);
    writer.Close();
    const Bytes body = MakeRef<AIO::DataChunk>(stream->natvieHandle())->ToBytes();

    const auto isRead = [&](ByteView bytes) {
        HandMadeFile file(original.headerTag(), original.latestVersion());
        file.writer.WriteBytesWithoutLength(bytes);
        try {
            ABase::Utility::WriteToDataChunk(*file.ReadAs<T>());
            return true;
        } catch (const engine::Error&) {
            return false;
        }
    };
    ASSERT_TRUE(isRead(body));
    for (std::size_t at = 0; at < body.size(); ++at) {
        EXPECT_FALSE(isRead(ByteView(body).first(at))) << original.headerTag() << " cut at " << at;
        for (const std::uint8_t flipped : {0x01, 0x7F, 0xFF}) {
            Bytes changed = body;
            changed[at] ^= flipped;
            isRead(changed);
        }
    }
}

} // namespace test
