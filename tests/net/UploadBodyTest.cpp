/*
 * Builds the bodies of avatar uploads through the native C interface and checks them byte by byte,
 * with the schema's own parser and with stock protoc. Values go into a bag under numeric keys, and
 * a PBMessage function turns the bag into a stream, which Body reads and releases. The fixture
 * holds one bag and compares the count of live objects before and after, so a reference that a
 * test or the library keeps too long fails the test.
 */
#include "core/AObject.h"
#include "core/Types.h"
#include "net/schema/ECDef.h"
#include "tessil/api/io.h"
#include "tessil/api/upload.h"
#include "tests/net/Protoc.h"

#include <atomic>

namespace {

namespace qn = com::corvantad::qn;
using ABase::NativeRef;
using testing::HasSubstr;
using testing::Not;

// Distinct enough that finding it in a log or a printed message means the token itself got out.
constexpr const char* kToken = "token-of-another-user";

/// Bytes that the native library uses in place, and whether it has let go of them.
struct SharedBytes {
    explicit SharedBytes(std::string text) : bytes(text.begin(), text.end()) {}

    /// A chunk over the bytes, with the reference that comes with it.
    NativeRef Chunk() {
        // The owner points at this object's flag and the chunk at its bytes, so the object must
        // outlive the chunk and stay where it is. The atomic member already rules out copying it.
        const TessilMemoryOwner owner{[](void* released) { *static_cast<std::atomic<bool>*>(released) = true; },
                                      &released};
        return NativeRef::Adopt(
            AIO_DataChunk_NewWithSharedData(bytes.data(), static_cast<std::int32_t>(bytes.size()), owner).handle);
    }

    std::vector<std::uint8_t> bytes;
    std::atomic<bool> released = false;
};

// Callers often pass the result on as a temporary, which drops its reference at the end of the
// statement. What the bag still needs later it must hold by itself.
NativeRef Chunk(std::string_view bytes) {
    return NativeRef::Adopt(
        AIO_DataChunk_New(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::int32_t>(bytes.size()))
            .handle);
}

/// All the bytes of a stream that the caller holds, or none for no stream.
std::optional<std::string> Body(TessilHandle stream) {
    // Adopted before the null check, so the stream is released on both ways out.
    const NativeRef held = NativeRef::Adopt(stream);
    if (!stream)
        return std::nullopt;
    std::string bytes(AIO_Stream_GetSize(stream), '\0');
    EXPECT_EQ(AIO_Stream_ReadBytes(stream, reinterpret_cast<std::uint8_t*>(bytes.data()),
                                   static_cast<std::int32_t>(bytes.size())),
              std::ssize(bytes));
    return bytes;
}

class UploadBody : public test::EngineTest {
protected:
    void TearDown() override {
        // The bag would otherwise live until after this check and be counted as a leftover.
        bag.Reset();
        EXPECT_EQ(Object_GetLiveCount(), liveBefore);
    }

    std::optional<std::string> Update(const char* token = nullptr) const {
        return Body(AModules_PBMessage_UpdateAvatar("r", "a", bag.get(), token));
    }

    // Must stay above `bag`: members are set up in the order of their declaration, and the count
    // may not include the bag.
    const std::int64_t liveBefore = Object_GetLiveCount();
    NativeRef bag = NativeRef::Adopt(AModules_AvatarDataBridge_New());
};

TEST_F(UploadBody, BagHoldsEachKeyOnceInTheOrderOfItsFirstValue) {
    AModules_AvatarDataBridge_AddBinary(bag.get(), 0, Chunk("ab").get());
    AModules_AvatarDataBridge_AddString(bag.get(), 13, "h");
    AModules_AvatarDataBridge_AddInt(bag.get(), 14, 7);
    AModules_AvatarDataBridge_AddBinary(bag.get(), 3, nullptr);
    AModules_AvatarDataBridge_AddBinary(bag.get(), 15, Chunk("").get());
    // Replaces "h" and keeps the key's place.
    AModules_AvatarDataBridge_AddString(bag.get(), 13, "i");
    AModules_AvatarDataBridge_AddInt(bag.get(), 16, 9);
    // A key is unique across all kinds: the bytes push out the integer 9, so no integer pair for
    // 16 is left.
    AModules_AvatarDataBridge_AddBinary(bag.get(), 16, Chunk("x").get());

    // roleId, avatarId, then avatarData: the bytes pairs (without a value for no chunk and for the empty chunk), the
    // text and the integer.
    const std::string expected("\x0A\x01r\x12\x01"
                               "a\x1A\x24"
                               "\x0A\x06\x08\x00\x12\x02"
                               "ab"
                               "\x0A\x02\x08\x03"
                               "\x0A\x02\x08\x0F"
                               "\x0A\x05\x08\x10\x12\x01x"
                               "\x12\x05\x08\x0D\x12\x01i"
                               "\x1A\x04\x08\x0E\x10\x07",
                               44);
    // The record's length 0x24 is 36: 8 + 4 + 4 + 7 for the bytes pairs, 7 for the text and 6 for
    // the integer. With the 8 bytes before it that makes 44, which is spelled out because key 0
    // puts a zero byte into the literal.
    EXPECT_EQ(Update(), expected);
    // Only the partial parse takes the pairs without a value.
    EXPECT_THROW(qn::RequireUpdateAvatar::ParseFrom(Bytes(expected.begin(), expected.end())),
                 wire::InvalidMessageError);
}

TEST_F(UploadBody, BagHoldsItsChunksWithoutCopyingThem) {
    SharedBytes kept("one");
    SharedBytes replaced("two");
    AModules_AvatarDataBridge_AddBinary(bag.get(), 0, kept.Chunk().get());
    AModules_AvatarDataBridge_AddBinary(bag.get(), 3, replaced.Chunk().get());
    EXPECT_FALSE(kept.released);
    EXPECT_FALSE(replaced.released);

    AModules_AvatarDataBridge_AddBinary(bag.get(), 3, nullptr);
    // The test's own reference ended with the statement that added the chunk, so the bag held the
    // last one.
    EXPECT_TRUE(replaced.released);
    // What the body carries is what the chunk holds when the body is built.
    kept.bytes[0] = 'O';
    const std::string body = *Update();
    const auto record = qn::RequireUpdateAvatar::ParsePartialFrom(Bytes(body.begin(), body.end())).AvatarData();
    const auto value = record.GetBPair(0).Value();
    EXPECT_EQ(std::string(value.begin(), value.end()), "One");

    EXPECT_FALSE(kept.released);
    // Must come before `kept` goes out of scope, because the bag belongs to the fixture and lives
    // longer than the bytes its chunk points to.
    bag.Reset();
    EXPECT_TRUE(kept.released);
}

TEST_F(UploadBody, BodiesAreMessagesOfTheSchema) {
    AModules_AvatarDataBridge_AddBinary(bag.get(), 0, Chunk("p").get());
    AModules_AvatarDataBridge_AddBinary(bag.get(), 3, nullptr);
    AModules_AvatarDataBridge_AddString(bag.get(), 13, "");
    AModules_AvatarDataBridge_AddInt(bag.get(), 14, 0);
    // An empty text and a zero are values and are written out. Only the null chunk leaves a pair
    // without one.
    EXPECT_EQ(test::Protoc("--decode=com.corvantad.qn.RequireCreateAvatar",
                           *Body(AModules_PBMessage_CreateAvatar("r", "http://cb/", "x", bag.get()))),
              R"(roleId: "r"
createAvatarSeverCallBackUrl: "http://cb/"
extParam: "x"
avatarData {
  bPair {
    key: 0
    value: "p"
  }
  bPair {
    key: 3
  }
  sPair {
    key: 13
    value: ""
  }
  iPair {
    key: 14
    value: 0
  }
}
)");
    // The empty last argument leaves no field behind.
    EXPECT_EQ(test::Protoc("--decode=com.corvantad.qn.RequireDeleteAvatar",
                           *Body(AModules_PBMessage_DeleteAvatar("r", "a", "http://cb/", ""))),
              R"(roleId: "r"
avatarId: "a"
deleteAvatarSeverCallBackUrl: "http://cb/"
)");

    const NativeRef empty = NativeRef::Adopt(AModules_AvatarDataBridge_New());
    const std::string update = *Body(AModules_PBMessage_UpdateAvatar("r", "a", empty.get(), kToken));
    // An empty bag still yields an avatarData record. In the format text, doubled braces stand for
    // single ones.
    EXPECT_EQ(test::Protoc("--decode=com.corvantad.qn.RequireUpdateAvatar", update), fmt::format(R"(roleId: "r"
avatarId: "a"
avatarData {{
}}
otherAvatarToken: "{}"
)",
                                                                                                 kToken));
    // The body carries the whole token, but the printed form of the message masks it.
    const std::string text = qn::RequireUpdateAvatar::ParseFrom(Bytes(update.begin(), update.end())).ToString();
    EXPECT_THAT(text, HasSubstr(R"(otherAvatarToken: "***")"));
    EXPECT_THAT(text, Not(HasSubstr(kToken)));
    // An empty token counts as none.
    EXPECT_EQ(Update(""), Update(nullptr));
}

TEST_F(UploadBody, BuilderRefusesWhatIsMissingAndNeverLogsTheToken) {
    const NativeRef chunk = Chunk("c");
    // All the bodies are built here, before the first check, and the loop below releases any that
    // should not exist.
    const struct {
        const char* name;
        TessilHandle body;
    } cases[] = {
        {"create without a role", AModules_PBMessage_CreateAvatar(nullptr, "", "", bag.get())},
        {"create without a bag", AModules_PBMessage_CreateAvatar("r", "", "", nullptr)},
        {"update without a role", AModules_PBMessage_UpdateAvatar(nullptr, "a", bag.get(), kToken)},
        {"update without an avatar", AModules_PBMessage_UpdateAvatar("r", nullptr, bag.get(), kToken)},
        {"update with a chunk for a bag", AModules_PBMessage_UpdateAvatar("r", "a", chunk.get(), kToken)},
        {"delete without an avatar", AModules_PBMessage_DeleteAvatar("r", nullptr, "", "")},
    };
    for (const auto& [name, body] : cases)
        EXPECT_EQ(Body(body), std::nullopt) << name;
    EXPECT_TRUE(Logged("the avatar id is null"));
    EXPECT_FALSE(Logged(kToken));

    // Neither a null text nor a handle of another kind becomes a value.
    AModules_AvatarDataBridge_AddString(bag.get(), 13, nullptr);
    // A handle of the wrong kind adds no pair at all, whereas a null chunk adds one without a
    // value. The bag must therefore still equal a new one.
    AModules_AvatarDataBridge_AddBinary(bag.get(), 15, bag.get());
    EXPECT_EQ(Update(), Body(AModules_PBMessage_UpdateAvatar(
                            "r", "a", NativeRef::Adopt(AModules_AvatarDataBridge_New()).get(), nullptr)));
}

} // namespace
