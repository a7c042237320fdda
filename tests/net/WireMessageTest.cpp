/*
 * Checks the message classes against the protoc tool, against bytes written out by hand and
 * against their own builders. Hex turns the written bytes into input, and kAdapter is the valid
 * message that many tests start from, so a refusal or a difference comes from what a test adds to
 * it. Messages already built must stay as they were while builders go on, which is why older ones
 * are checked again after later edits.
 */
#include "io/DataChunk.h"
#include "net/schema/AccountDef.h"
#include "net/schema/CodedInput.h"
#include "net/schema/ECDef.h"
#include "tests/net/Protoc.h"
#include "tests/support/EngineTest.h"

#include <deque>
#include <thread>

namespace {

namespace qn = com::corvantad::qn;
using test::Protoc;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

Bytes Hex(const std::string& text) {
    Bytes bytes;
    std::istringstream digits(text);
    for (unsigned byte = 0; digits >> std::hex >> byte;)
        bytes.push_back(static_cast<std::uint8_t>(byte));
    return bytes;
}

// Holds "a" in field 1, a SKU with id "b" in field 20 and zero in field 26. It is complete, and it
// is also exactly what the encoder writes for these values.
const std::string kAdapter = "0A 01 61 A2 01 03 0A 01 62 D0 01 00";

qn::SKU Sku(const std::string& id) {
    return qn::SKU::CreateBuilder().SetSkuId(id).Build();
}

// The text goes through protoc into bytes, through our parser and back to text, then through our
// encoder and protoc again. The comparisons are exact, so the text must be laid out and escaped as
// protoc prints it.
template <class Message>
void ExpectAgreementWithProtoc(const std::string& name, const std::string& text) {
    const std::string theirs = Protoc("--encode=com.corvantad.qn." + name, text);
    const Message message = Message::ParseFrom(Bytes(theirs.begin(), theirs.end()));
    EXPECT_EQ(message.ToString(), text);
    const Bytes ours = message.ToByteArray();
    EXPECT_EQ(message.SerializedSize(), std::ssize(theirs));
    EXPECT_EQ(Protoc("--decode=com.corvantad.qn." + name, std::string(ours.begin(), ours.end())), text);
}

TEST(WireMessage, AgreesWithProtocOnEveryKindOfField) {
    ExpectAgreementWithProtoc<qn::AvatarData>("AvatarData", R"(bPair {
  key: -1
  value: "\000\377\"\\"
}
sPair {
  key: 13
  value: "\303\251"
}
iPair {
  key: 206
  value: 4294967295
}
fPair {
  key: 0
  value: -1.5
}
)");
    // The empty id and the zero mask must survive, since a field that was set is written even when
    // its value is the default.
    ExpectAgreementWithProtoc<qn::SKU>("SKU", R"(skuId: ""
conflictTypes: 5
conflictTypes: 300
tags: "coat"
components {
  componentId: "c"
  name: "n"
  category: 1
  subCategory: 50
  skinOverlayMask: 0
  baseResourceId: "base"
}
)");
}

TEST(WireMessage, WritesSetFieldsInNumberOrder) {
    const auto adapter =
        qn::SKUAdapter::CreateBuilder().SetFromSystem(0).SetSku(Sku("b")).SetClosetItemOrSkuId("a").Build();
    EXPECT_EQ(adapter.ToByteArray(), Hex(kAdapter));
    EXPECT_EQ(qn::PlainResponseSKU::CreateBuilder().SetErrorCode(-1).Build().ToByteArray(),
              Hex("08 FF FF FF FF FF FF FF FF FF 01"));
    EXPECT_EQ(qn::ReportClientInfo::CreateBuilder().Build().ToByteArray(), Bytes());

    // 131 needs two bytes: its low seven bits are 3, which with the continuation bit give 83, and
    // the remaining 1 follows. BuildPartial skips the check for required fields.
    const auto bra = qn::AvatarBodilyFormParam::Types::BodyPart::CreateBuilder().SetKey(6).SetValue(131).Build();
    EXPECT_EQ(qn::AvatarBodilyFormParam::CreateBuilder().AddParts(bra).BuildPartial().ToByteArray(),
              Hex("1A 05 08 06 10 83 01"));
}

TEST(WireMessage, UnknownFieldsAreDropped) {
    // Field 99 comes as a varint, eight bytes, a delimited value, four bytes and a group. Its
    // varint tag is 99 * 8 + 0 = 792, written 98 06, and the other wire types add to the first
    // byte.
    for (const char* extra : {"98 06 01", "99 06 1 2 3 4 5 6 7 8", "9A 06 02 1 2", "9D 06 1 2 3 4", "9B 06 08 01 9C 06",
                              "10 07" /* a known number with the wrong wire type */}) {
        EXPECT_EQ(qn::SKUAdapter::ParseFrom(Hex(kAdapter + " " + extra)).ToByteArray(), Hex(kAdapter)) << extra;
    }
}

TEST(WireMessage, MalformedInputIsRefused) {
    // Each tail follows a complete adapter, so the tail alone causes the refusal. The length
    // beyond 32 bits is 2^32 + 1, which cut to 32 bits would read as 1 and match the single byte
    // after it. The field that outruns its message finds enough bytes in the input, but they lie
    // past the two given to the nested message.
    const std::pair<const char*, const char*> cases[] = {
        {"zero tag", "00"},
        {"zero tag after an unknown field", "98 06 01 00"},
        {"field number zero", "02 00"},
        {"stray end-group", "0C"},
        {"end-group in a nested message", "A2 01 01 0C"},
        {"group closed by another", "9B 06 0C"},
        {"wire type 6", "9E 06"},
        {"truncated tag", "98"},
        {"truncated text", "12 05 61"},
        {"length beyond 32 bits", "12 81 80 80 80 10 61"},
        {"field that outruns its message", "A2 01 02 12 02 61 61"},
        {"eleven-byte varint", "D0 01 80 80 80 80 80 80 80 80 80 80 01"},
        {"component without its required fields", "A2 01 03 A2 01 00"},
    };
    for (const auto& [name, extra] : cases)
        EXPECT_THROW(qn::SKUAdapter::ParseFrom(Hex(kAdapter + " " + extra)), wire::InvalidMessageError) << name;
}

TEST(WireMessage, InputIsLimitedInDepthAndSize) {
    const auto groups = [](int depth) {
        Bytes bytes(depth, 0x1B);
        bytes.insert(bytes.end(), depth, 0x1C);
        return bytes;
    };
    EXPECT_NO_THROW(qn::ReportClientInfo::ParseFrom(groups(64)));
    EXPECT_THROW(qn::ReportClientInfo::ParseFrom(groups(65)), wire::InvalidMessageError);

    // One unknown field that fills 64 MiB exactly, and then one byte more.
    Bytes large = Hex("1A FB FF FF 1F");
    // The header takes five bytes and states a length of 67108859, so with the zero padding the
    // whole makes 67108864.
    large.resize(std::size_t{64} << 20);
    EXPECT_NO_THROW(qn::ReportClientInfo::ParseFrom(large));
    // The stated length grows along with the data, so the field stays well formed and its size is
    // the only ground for refusal.
    ++large[1];
    large.push_back(0);
    EXPECT_THROW(qn::ReportClientInfo::ParseFrom(large), wire::InvalidMessageError);
}

TEST(WireMessage, RepeatedOccurrencesOverwriteMergeAndAppend) {
    const Bytes first = Hex("0A 01 61  A2 01 08 0A 01 62 12 01 6E 30 01");
    // Here field 6 arrives packed, as 5 and 300 in three bytes. The merged SKU keeps the 1 it had,
    // appends both and writes them unpacked, and "n" survives because this message leaves it out.
    const Bytes second = Hex("0A 01 7A  A2 01 08 0A 01 63 32 03 05 AC 02");
    const Bytes merged = Hex("0A 01 7A  A2 01 0D 0A 01 63 12 01 6E 30 01 30 05 30 AC 02");

    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(qn::SKUAdapter::ParseFrom(both).ToByteArray(), merged);

    const auto original = qn::SKUAdapter::ParseFrom(first);
    EXPECT_EQ(
        qn::SKUAdapter::CreateBuilder(original).MergeFrom(qn::SKUAdapter::ParseFrom(second)).Build().ToByteArray(),
        merged);
    EXPECT_EQ(original.ToByteArray(), first);
}

TEST(WireMessage, RequiredFieldsAreCheckedOnBuildAndParse) {
    const auto text = "Message com::corvantad::qn::SKUAdapter is missing required fields";
    // The SKU is present but has no id, so the adapter is incomplete only through its nested
    // message. Build and parse report this with the same text but different error types.
    auto builder = qn::SKUAdapter::CreateBuilder().SetClosetItemOrSkuId("a").SetSku(qn::SKU::DefaultInstance());
    EXPECT_THAT([&] { builder.Build(); }, ThrowsMessage<wire::UninitializedMessageError>(HasSubstr(text)));
    EXPECT_THAT([&] { qn::SKUAdapter::ParseFrom(builder.BuildPartial().ToByteArray()); },
                ThrowsMessage<wire::InvalidMessageError>(HasSubstr(text)));
    EXPECT_EQ(builder.MergeSku(Sku("b")).Build().ClosetItemOrSkuId(), "a");

    // A later occurrence of a singular message completes the one before it, and a message that a parse has checked is
    // checked again once a builder puts a part into it.
    EXPECT_EQ(qn::SKUAdapter::ParseFrom(Hex("0A 01 61 A2 01 00 A2 01 03 0A 01 62")).Sku().SkuId(), "b");
    // The second SKU brings a component without its required fields, so the merged SKU is
    // incomplete although the first occurrence was whole.
    EXPECT_THROW(qn::SKUAdapter::ParseFrom(Hex("0A 01 61 A2 01 03 0A 01 62 A2 01 03 A2 01 00")),
                 wire::InvalidMessageError);
    const auto parsed = qn::SKUAdapter::ParseFrom(Hex(kAdapter));
    EXPECT_FALSE(qn::SKUAdapter::CreateBuilder(parsed).SetSku(qn::SKU::DefaultInstance()).IsInitialized());
    EXPECT_TRUE(qn::SKUAdapter::CreateBuilder(parsed).SetClosetItemOrSkuId("c").IsInitialized());

    const auto answer = qn::PlainResponseSKU::ParseFrom(Hex("08 00"));
    EXPECT_FALSE(answer.HasSku());
    EXPECT_TRUE(answer.Sku().IsSameAs(qn::SKU::DefaultInstance()));
    EXPECT_THROW(answer.Sku().GetTags(0), std::out_of_range);
}

TEST(WireMessage, BuildersCopyOnWrite) {
    auto builder = qn::SKU::CreateBuilder();
    const qn::SKU first = builder.SetSkuId("a").AddTags("x").Build();
    EXPECT_EQ(first.SerializedSize(), 6);
    // Merging an empty message changes nothing, so Build hands back the same object and not an
    // equal copy.
    EXPECT_TRUE(builder.MergeFrom(qn::SKU::DefaultInstance()).Build().IsSameAs(first));

    // From here three holders part: first keeps one tag, the clone two and the builder four. The
    // builder ends with five fields of three bytes each, hence 15.
    auto clone = builder.AddTags("y").Clone();
    builder.AddRangeTags({"z", "w"});
    EXPECT_THAT(first.TagsList().ToVector(), ElementsAre("x"));
    EXPECT_THAT(clone.Build().TagsList().ToVector(), ElementsAre("x", "y"));
    EXPECT_THAT(builder.Build().TagsList().ToVector(), ElementsAre("x", "y", "z", "w"));
    EXPECT_EQ(builder.Build().SerializedSize(), 15);
}

TEST(WireMessage, NestedMessagesAndListsOutliveTheirParent) {
    const Bytes answer = Hex("0A 00 12 00 1A 08 0A 06 08 03 12 02 AB CD");
    // The response and its avatar data are temporaries that end with this statement, so the list
    // must keep what it needs alive by itself.
    const auto pairs = qn::ResponseGetAvatar::ParseFrom(answer).AvatarData().BPairList();
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_THAT(pairs[0].Value(), ElementsAre(0xAB, 0xCD));
}

TEST(WireMessage, ThousandsOfNestedMessagesParseToTheirValues) {
    // Far more nested messages than fit the memory of a parse's first few records.
    constexpr int kPairs = 5000;
    auto avatar = qn::AvatarData::CreateBuilder();
    for (int key = 0; key < kPairs; ++key) {
        avatar.AddIPair(qn::KeyValueInteger::CreateBuilder().SetKey(key).SetValue(7u * key).Build());
        avatar.AddSPair(qn::KeyValueString::CreateBuilder().SetKey(-key).SetValue(std::string(key % 40, 'x')).Build());
    }
    auto parsed = qn::AvatarData::ParseFrom(avatar.Build().ToByteArray());
    ASSERT_EQ(parsed.IPairCount(), kPairs);
    ASSERT_EQ(parsed.SPairCount(), kPairs);
    for (int key = 0; key < kPairs; ++key) {
        EXPECT_EQ(parsed.GetIPair(key).Key(), key);
        EXPECT_EQ(parsed.GetIPair(key).Value(), 7u * key);
        EXPECT_EQ(parsed.GetSPair(key).Value(), std::string(key % 40, 'x'));
    }
    // A pair that is kept stays whole when the rest go, on another thread.
    const auto last = parsed.GetSPair(kPairs - 1);
    // The closure takes the message over, and join returns after that thread has ended, so the
    // kept pair is read once its siblings are gone.
    std::jthread([whole = std::move(parsed)] {}).join();
    EXPECT_EQ(last.Key(), -(kPairs - 1));
    EXPECT_EQ(last.Value(), std::string((kPairs - 1) % 40, 'x'));
}

TEST(WireMessage, AParsedMessageCanBeEncodedOnSeveralThreadsAtOnce) {
    const auto adapter = qn::SKUAdapter::ParseFrom(Hex(kAdapter));
    std::vector<Bytes> encodings(4);
    {
        // Each thread writes an element of its own, and the end of the block joins them all before
        // the results are read.
        std::vector<std::jthread> threads;
        for (Bytes& encoding : encodings)
            threads.emplace_back([&] { encoding = adapter.ToByteArray(); });
    }
    EXPECT_THAT(encodings, testing::Each(Hex(kAdapter)));
}

TEST(WireMessage, EqualityCountsTypeAndPresence) {
    const auto adapter = qn::SKUAdapter::ParseFrom(Hex(kAdapter));
    const auto same = qn::SKUAdapter::ParseFrom(Hex(kAdapter));
    EXPECT_EQ(adapter, same);
    EXPECT_EQ(adapter.GetHashCode(), same.GetHashCode());
    EXPECT_NE(adapter, qn::SKUAdapter::CreateBuilder(adapter).SetSpuId("").Build());
    EXPECT_NE(adapter, qn::SKUAdapter::CreateBuilder(adapter).SetSku(Sku("c")).Build());
    EXPECT_FALSE(qn::RequestLogin().Equals(qn::RequestLoginToken()));
    EXPECT_EQ(qn::SKU::CreateBuilder().MessageBeingBuilt(), qn::SKU::DefaultInstance());
}

TEST(WireMessage, FloatsCompareAsNumbers) {
    const auto pair = [](float value) { return qn::KeyValueFloat::CreateBuilder().SetKey(1).SetValue(value).Build(); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparing bits would part 0 from -0, and the language's own == would part NaN from itself.
    // Equality does neither, and values that are equal must hash alike.
    EXPECT_EQ(pair(0.0f), pair(-0.0f));
    EXPECT_EQ(pair(0.0f).GetHashCode(), pair(-0.0f).GetHashCode());
    EXPECT_EQ(pair(nan), pair(-nan));
    EXPECT_EQ(pair(nan).GetHashCode(), pair(-nan).GetHashCode());
    EXPECT_NE(pair(1.0f), pair(nan));
    EXPECT_NE(pair(1.0f), pair(std::nextafter(1.0f, 2.0f)));
}

TEST(WireMessage, TextFormMasksCredentials) {
    EXPECT_EQ(
        qn::RequestLogin::CreateBuilder().SetAccountName("ann").SetPassword("pw").SetDeviceCode("d").Build().ToString(),
        "accountName: \"ann\"\npassword: \"***\"\ndeviceCode: \"d\"\n");
}

/// Fields given by name, each with one number.
class NamedNumbers final : public wire::CodedInput {
public:
    // The front entry is the current field. ReadFieldHeader only looks at it, while ReadVarint and
    // SkipField remove it, so one of these two must follow each header or the input never ends.
    std::deque<std::pair<const char*, std::uint32_t>> fields;

    bool AtEnd() override { return fields.empty(); }
    FieldHeader ReadFieldHeader() override { return {.name = fields.front().first}; }
    std::uint32_t ReadVarint() override {
        const std::uint32_t value = fields.front().second;
        fields.pop_front();
        return value;
    }
    void SkipField(const FieldHeader&) override { fields.pop_front(); }
    std::uint32_t ReadFixed32() override { throw std::logic_error("not a number"); }
    std::string ReadBytes() override { throw std::logic_error("not a number"); }
    void ReadDelimited(const std::function<void()>&) override { throw std::logic_error("not a number"); }
};

TEST(WireMessage, FieldsCanBeGivenByName) {
    EXPECT_THAT(qn::SKUAdapter::_sKUAdapterFieldTags, ElementsAre(10, 208, 162, 18));
    NamedNumbers input;
    // "from" is the beginning of a known name and must not be taken for it.
    input.fields = {{"from", 1}, {"fromSystem", 7}, {"zzz", 2}};
    EXPECT_EQ(qn::SKUAdapter::CreateBuilder().MergeFrom(input).BuildPartial().ToByteArray(), Hex("D0 01 07"));
}

using WireChunk = test::EngineTest;

TEST_F(WireChunk, CarriesAMessageToItsReader) {
    const auto adapter = qn::SKUAdapter::ParseFrom(Hex(kAdapter));
    // A chunk made from a message holds its encoded bytes, which are then read back from memory
    // and from a saved file.
    const auto chunk = MakeRef<AIO::DataChunk>(adapter);
    EXPECT_EQ(chunk->ToBytes(), Hex(kAdapter));
    EXPECT_EQ(qn::SKUAdapter::ParseFrom(*chunk->GetSharedReadMemoryStream(true)), adapter);

    const std::string path = data.path() / "adapter";
    chunk->SaveToFile(path);
    EXPECT_EQ(qn::SKUAdapter::ParseFrom(*MakeRef<AIO::Stream>(path, AIO::ReadWriteMode::Read)), adapter);
}

} // namespace
