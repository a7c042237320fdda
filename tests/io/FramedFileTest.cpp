/*
 * Writes objects through ABinaryWriter and reads them back through ABinaryReader, checking the
 * stored bytes, the round trips and the refusal of damaged input. A frame is a head of 32 bytes
 * and a payload, plain or compressed, with a CRC over everything but the CRC itself. Record and
 * Scripted supply the payloads and FileOf frames them. Reseal and Wrapped then rework finished
 * files, so that a change gets past the CRC and reaches the code behind it.
 */
#include "io/ASerialization.h"
#include "io/Crc32.h"
#include "io/VNSerializationExtensions.h"
#include "tessil/api/texture.h"
#include "tests/io/IoTest.h"
#include "tests/support/Allocations.h"

#include <fmt/format.h>

namespace {

using namespace AIO;
using namespace test;
namespace Curves = VNSerializationExtensions;
namespace Utility = ABase::Utility;
using engine::FormatError, engine::InvalidDataError;
using Method = FileInfo::EncryptMethod;

constexpr std::size_t kHeadSize = 32;

/// An object that the native library stores, as it stores a texture.
struct NativeTexture final : ABase::AObject {
    TessilHandle nativeHandle() const override { return handle.get(); }
    int width() const { return static_cast<int>(ADE_TextureDataEntity_GetWidth(nativeHandle())); }
    void OnDestroy() override { handle.Reset(); }

    ABase::NativeRef handle = ABase::NativeRef::Adopt(ADE_TextureDataEntity_New(), "NativeTexture");
};

/// One field of each kind, itself included.
struct Record final : ABase::ObjectReference, IVNSerialization {
    FileTag headerTag() const override { return FileInfo::MakeTag("record"); }
    std::uint32_t latestVersion() const override { return 1; }

    // The fields are stored without names, so ReadFrom must take them in this order, each with the
    // matching reader. A change here also makes the output differ from the files in fixtures/.
    void WriteTo(ABinaryWriter& writer) const override {
        writer.Write(byte);
        writer.Write(wide);
        writer.WriteArray(names);
        writer.WriteObsolete(oldName);
        writer.Write(poses);
        Curves::Write(writer, curves);
        writer.Write(chunk);
        writer.WriteNativeEmbededObject(texture);
        writer.WriteEmbedObjectArray(children);
    }
    void ReadFrom(ABinaryReader& reader, const FileInfo&) override {
        byte = reader.ReadByte();
        wide = reader.ReadInt64();
        names = reader.ReadStringArray();
        oldName = reader.ReadStringObsolete();
        poses = reader.ReadMatrix4x4Array();
        curves = Curves::ReadAnimationCurveArray(reader);
        chunk = reader.ReadDataChunk();
        texture = reader.ReadNativeEmbededObject<NativeTexture>();
        children = reader.ReadEmbededObjectArray<Record>();
    }

    std::uint8_t byte = 0;
    std::int64_t wide = 0;
    std::vector<std::string> names;
    std::string oldName;
    std::vector<Mat4> poses;
    std::vector<Curves::OptionalCurve> curves;
    Ref<DataChunk> chunk;
    Ref<NativeTexture> texture;
    std::vector<Ref<Record>> children;
};

Ref<Record> FullRecord() {
    auto record = MakeRef<Record>();
    record->byte = 200;
    // In big-endian order this is FE FD FC FB FA F9 F8 F8, so neither swapped bytes nor a cut to
    // 32 bits can go unnoticed.
    record->wide = -0x0102030405060708;
    record->names = {"Hips", "", "脸"};
    // The second character lies beyond 16 bits and takes a surrogate pair in the obsolete form,
    // which stores 16-bit units.
    record->oldName = "é\U0001F600";
    record->poses = {Mat4(2.5f)};
    record->curves = {std::nullopt, engine::AnimationCurve({{1, 2, 3, 4}, {5, 6, 7, 8}})};
    record->curves[1]->preWrapMode = engine::WrapMode::Loop;
    record->chunk = MakeRef<DataChunk>(BytesOf("abc"));
    record->texture = MakeRef<NativeTexture>();
    ADE_TextureDataEntity_SetWidth(record->texture->nativeHandle(), 300);
    // The null child and the nearly empty one cover the absent forms: no object, no chunk, no
    // texture and arrays without elements.
    record->children = {nullptr, MakeRef<Record>()};
    record->children[1]->wide = 7;
    return record;
}

Bytes Written(const std::function<void(ABinaryWriter&)>& write, bool littleEndian = true) {
    Stream stream;
    ABinaryWriter writer(stream, littleEndian);
    write(writer);
    // Close raises the error of an earlier failed write, so incomplete bytes are not returned as a
    // result.
    writer.Close();
    return BytesOf(stream);
}

Bytes FileOf(const IVNSerialization& object, Method method = Method::None, bool littleEndian = true) {
    return Written([&](ABinaryWriter& writer) { writer.WriteObject(object, method); }, littleEndian);
}

/// Gives a changed little-endian file the CRC that it should have, as an attacker would.
void Reseal(Bytes& file) {
    // The CRC fills the head's last four bytes, 28 to 31, and covers all others, so those four are
    // cut from a copy before it is computed. The file must have at least the 32 bytes of a head.
    Bytes covered = file;
    covered.erase(covered.begin() + kHeadSize - 4, covered.begin() + kHeadSize);
    const std::uint32_t crc = GameKit::Crc32::CalCrc32(DataChunk(covered));
    std::memcpy(&file[kHeadSize - 4], &crc, 4);
}

/// `file` as the contents of a compressed frame, in one of LZMA2's uncompressed chunks.
Bytes Wrapped(const Bytes& file) {
    // Such a chunk is a control byte 1, the size less one in two big-endian bytes, and the data; a
    // zero byte then ends the LZMA2 stream. A file of 36 bytes gets the chunk head 1, 0, 35. Two
    // bytes of size limit the file to 65536 bytes.
    const std::size_t last = file.size() - 1;
    Bytes wrapped(kHeadSize + 3 + file.size() + 1);
    // The outer frame borrows the inner one's head, so tag and version agree at each level. Only
    // the compression byte, the lengths and the CRC are replaced.
    std::copy_n(file.begin(), kHeadSize, wrapped.begin());
    const Bytes chunkHead{1, static_cast<std::uint8_t>(last >> 8), static_cast<std::uint8_t>(last)};
    std::ranges::copy(file, std::ranges::copy(chunkHead, wrapped.begin() + kHeadSize).out);
    wrapped[5] = 1;
    // The stored length comes before the unpacked one. The 4 extra bytes are the chunk head's
    // three and the end marker, so a file of 36 bytes gives 40 and 36.
    const std::uint32_t lengths[] = {static_cast<std::uint32_t>(file.size() + 4),
                                     static_cast<std::uint32_t>(file.size())};
    std::memcpy(&wrapped[20], lengths, sizeof lengths);
    Reseal(wrapped);
    return wrapped;
}

using FramedFileTest = IoTest;

TEST_F(FramedFileTest, HeadIsLaidOutAsDocumented) {
    Scripted object;
    // From byte 16 the head holds four big-endian words: the version 3, the stored and the
    // unpacked length, both 4, and the CRC. With the payload 1, 2, 3, 4 that makes the 36 bytes
    // which header.len reports.
    const auto chunk = Utility::WriteToDataChunk(object, ResourcePlatform::AndroidGL3, Method::None, false);
    // The CRC is zlib's of all the other bytes.
    EXPECT_EQ(chunk->ToBytes(),
              (Bytes{'T', 'S', 'L', 'F', 0, 0, 0, 2, 't', 'e', 's',  't',  '_',  '_',  '_', '_', 0, 0,
                     0,   3,   0,   0,   0, 4, 0, 0, 0,   4,   0x36, 0x13, 0xEB, 0x48, 1,   2,   3, 4}));

    Utility::ReadFromFileBytes(object, chunk);
    EXPECT_EQ(object.header.ver, 3);
    EXPECT_EQ(object.header.fileIsLittleEndian, 0);
    EXPECT_EQ(object.header.len, 36);
}

TEST_F(FramedFileTest, ValuesHaveTheirStoredForms) {
    const auto floats = [](std::vector<float> values) {
        return Written([&](ABinaryWriter& writer) {
            for (const float value : values)
                writer.Write(value);
        });
    };
    Mat4 moved(0);
    moved[3] = {1, 2, 3, 0};
    const std::vector<Color32> colours{{1, 2, 3, 4}};

    // A string is a count of bytes and its UTF-8, while the obsolete form counts 16-bit units: "é"
    // has the count 2 in the first and 1 in the second.
    EXPECT_EQ(Written([](auto& w) { w.Write("é"); }), (Bytes{2, 0, 0, 0, 0xC3, 0xA9}));
    EXPECT_EQ(Written([](auto& w) { w.WriteObsolete("é"); }, false), (Bytes{0, 0, 0, 1, 0, 0xE9}));
    EXPECT_EQ(Written([](auto& w) { w.Write(std::int16_t{-2}); }, false), (Bytes{0xFF, 0xFE}));
    EXPECT_EQ(Written([](auto& w) { w.Write(1.0); }, false), (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    // A colour is swapped as one 32-bit word, so its channels are reversed in a big-endian file.
    EXPECT_EQ(Written([&](auto& w) { w.WritePrimitiveArray(colours); }, false), (Bytes{0, 0, 0, 1, 4, 3, 2, 1}));
    EXPECT_EQ(Written([](auto& w) { w.Write(MakeRef<DataChunk>()); }), Bytes(4));
    EXPECT_EQ(Written([](auto& w) { w.WriteEmbedObject(Ref<Record>()); }), Bytes(1));
    EXPECT_EQ(Written([](auto& w) { w.Write(engine::MakeQuat(1, 2, 3, 4)); }), floats({1, 2, 3, 4}));
    EXPECT_EQ(Written([](auto& w) { w.WriteColorObsolete({1, 2, 3, 4}); }), floats({4, 3, 2, 1}));
    EXPECT_EQ(Written([](auto& w) { w.WriteVector4Obsolete({1, 2, 3, 4}); }), floats({4, 1, 2, 3}));
    EXPECT_EQ(Written([&](auto& w) { w.Write(moved); }), floats({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0}));
    // The first four bytes are the array's count and are skipped. A keyframe made from 1, 2, 3, 4
    // is stored with its last two values first.
    const Bytes keys = Written([](auto& w) { Curves::Write(w, std::vector<engine::Keyframe>{{1, 2, 3, 4}}); });
    EXPECT_EQ(Bytes(keys.begin() + 4, keys.end()), floats({3, 4, 1, 2}));

    // Each of the three reads takes four floats. The vector and the quaternion move the first
    // float to the end, which undoes the order that WriteVector4Obsolete gives.
    Stream old(floats({1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}), ReadWriteMode::Read);
    ABinaryReader reader(old);
    EXPECT_EQ(reader.ReadColorObsolete(), Color(4, 3, 2, 1));
    EXPECT_EQ(reader.ReadVector4Obsolete(), Vec4(2, 3, 4, 1));
    EXPECT_EQ(reader.ReadQuaternionObsolete(), engine::MakeQuat(2, 3, 4, 1));
}

void ExpectFullRecord(const Record& read) {
    const auto written = FullRecord();
    EXPECT_EQ(
        std::tie(read.byte, read.wide, read.names, read.oldName, read.poses, read.curves),
        std::tie(written->byte, written->wide, written->names, written->oldName, written->poses, written->curves));
    EXPECT_EQ(read.chunk->ToBytes(), BytesOf("abc"));
    EXPECT_EQ(read.texture->width(), 300);
    // A wrong size must end the check here, since the lines below index both children.
    ASSERT_EQ(read.children.size(), 2);
    EXPECT_FALSE(read.children[0]);
    EXPECT_EQ(read.children[1]->wide, 7);
    EXPECT_FALSE(read.children[1]->chunk);
}

TEST_F(FramedFileTest, ReadsBackEqualInEitherByteOrderPackedOrNot) {
    for (const Method method : {Method::None, Method::SevenZip})
        for (const bool littleEndian : {true, false})
            ExpectFullRecord(*Utility::ReadFromFileBytes<Record>(FileOf(*FullRecord(), method, littleEndian)));
}

// The files in fixtures/ were written by the x86-64 build: every machine reads them and writes the same bytes.
TEST_F(FramedFileTest, FilesOfAnotherMachineReadAndWriteAlike) {
    // Packed files must match too, so the compressor's output is held fixed along with the layout:
    // another encoder setting fails here even if the files still read.
    for (const Method method : {Method::None, Method::SevenZip}) {
        for (const bool littleEndian : {true, false}) {
            const std::string name = fmt::format("record-{}-{}.bytes", littleEndian ? "little" : "big",
                                                 method == Method::None ? "plain" : "packed");
            SCOPED_TRACE(name);
            const Bytes stored = BytesOf(ReadFile(std::filesystem::path(CORVANTA_IO_FIXTURES) / name));
            ExpectFullRecord(*Utility::ReadFromFileBytes<Record>(stored));
            EXPECT_EQ(FileOf(*FullRecord(), method, littleEndian), stored);
        }
    }
}

TEST_F(FramedFileTest, LargePackedFileReadsFromDisk) {
    // These are 2.4 million bytes, more than the 2 MiB that one LZMA2 chunk can unpack to.
    std::vector<std::int32_t> values(600'000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::int32_t>(i * i * 2654435761U >> 7);
    Scripted object;
    object.write = [&](ABinaryWriter& writer) { writer.Write(values); };
    object.read = [&](ABinaryReader& reader) { EXPECT_TRUE(reader.ReadIntArray() == values); };
    ASSERT_TRUE(Utility::WriteToLocalFile(PathOf("big"), "", object, ResourcePlatform::Any, Method::SevenZip));
    Utility::ReadFromFileBytes(object, MakeRef<DataChunk>(PathOf("big")));
}

TEST_F(FramedFileTest, RefusesAnotherTagOrANewerVersion) {
    Scripted reader;
    const auto read = [&](const FileTag& tag, std::uint32_t version) {
        // The closure runs after this call has returned, so it copies the tag and the version;
        // only the reader, which outlives it, is held by reference.
        return [&reader, tag, version] {
            Scripted writer;
            writer.tag = tag;
            writer.version = version;
            Utility::ReadFromFileBytes(reader, FileOf(writer));
        };
    };
    const auto refused = Raises<FormatError>("test____ in ReadObject format not match data.");
    // The reader's version is 3, so 0 passes and 4 does not. Tags must agree in letter case too,
    // and one of seven characters already fails in the writer.
    EXPECT_NO_THROW(read("test____", 0)());
    EXPECT_THAT(read("test____", 4), refused);
    EXPECT_THAT(read("tesT____", 3), refused);
    EXPECT_THAT(read("seven__", 3), Raises<engine::ArgumentError>("BeginFile tag must 8 bytes."));
    EXPECT_THAT([&] { Utility::ReadFromFileBytes(reader, Bytes()); }, Raises<FormatError>("ReadFromFileBytes wrong."));
}

TEST_F(FramedFileTest, FrameBoundsItsReader) {
    Scripted object;
    Bytes file = FileOf(object);
    file.push_back(42);

    Stream stream(file, ReadWriteMode::Read);
    ABinaryReader reader(stream);
    // Scripted's default read takes none of the four payload bytes, yet the outer reader must
    // stand just behind the frame afterwards, with only the byte 42 left to give.
    reader.ReadObject(object);
    EXPECT_EQ(reader.ReadBytes(INT32_MAX), Bytes{42});

    // Both ask for more than the payload's four bytes, and the byte 42 behind the frame must not
    // fill the gap.
    const std::function<void(ABinaryReader&)> overruns[] = {[](ABinaryReader& r) { EXPECT_EQ(r.ReadInt64(), 0); },
                                                            [](ABinaryReader& r) { r.ReadBytes(5); }};
    for (const auto& overrun : overruns) {
        object.read = overrun;
        EXPECT_THAT([&] { Utility::ReadFromFileBytes(object, file); },
                    Raises<FormatError>("ReadObject format not valid."));
    }
}

TEST_F(FramedFileTest, FalseCountsRaiseAtOnce) {
    const std::pair<std::function<void(ABinaryReader&)>, const char*> cases[] = {
        {&ABinaryReader::ReadFloatArray, "ReadPrimitiveArray wrong array in file."},
        {&ABinaryReader::ReadMatrix4x4Array, "ReadPrimitiveStructArray wrong array in file."},
        {&ABinaryReader::ReadString, "ReadString wrong. File corrupted!"},
        {&ABinaryReader::ReadStringObsolete, "ReadStringObsolete wrong. File corrupted!"},
        {&ABinaryReader::ReadStringArray, "ReadString wrong. File corrupted!"},
        {&ABinaryReader::ReadEmbededObjectArray<Record>, "ReadEmbededObjectArray wrong array in file."},
        {Curves::ReadAnimationCurveArray, "ReadAnimationCurveArray wrong array in file."},
    };
    for (const auto& entry : cases) {
        // As little-endian counts these are -1, 268435456 and 2, each with a single byte behind
        // it. The last looks plausible, but one byte cannot hold two elements.
        for (const Bytes& bytes : {Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0}, Bytes{0, 0, 0, 0x10, 0}, Bytes{2, 0, 0, 0, 0}}) {
            Stream stream(bytes, ReadWriteMode::Read);
            ABinaryReader reader(stream);
            EXPECT_THAT([&] { entry.first(reader); }, Raises<InvalidDataError>(entry.second));
        }
    }
}

TEST_F(FramedFileTest, EveryCutAndEveryChangedByteIsRefused) {
    // Far above what these small files may take, and above the growth of the test's own log; far below what a count
    // taken on trust asks for.
    constexpr std::size_t kAllowance = std::size_t{1} << 20;
    for (const Method method : {Method::None, Method::SevenZip}) {
        const Bytes file = FileOf(*FullRecord(), method);
        for (std::size_t at = 0; at < file.size(); ++at) {
            Bytes changed = file;
            // This flips the highest and the lowest bit: a 0x00 at the top of a little-endian
            // count becomes 0x81 and makes the count negative.
            changed[at] ^= 0x81;
            EXPECT_THROW(Utility::ReadFromFileBytes<Record>(changed), FormatError) << at;
            EXPECT_THROW(Utility::ReadFromFileBytes<Record>(ByteView(file).first(at)), FormatError) << at;

            // Behind a matching CRC the change may pass, or else must be an ordinary error.
            Reseal(changed);
            // The reset stands right before the read, so that the copies made above do not count.
            // At bytes 28 to 31 Reseal has undone the change, and the original file is read.
            test::Allocations::ResetLargest();
            try {
                Utility::ReadFromFileBytes<Record>(changed);
            } catch (const FormatError&) {
            } catch (const InvalidDataError&) {
            }
            EXPECT_LE(test::Allocations::Largest(), kAllowance) << at;
        }
    }
}

TEST_F(FramedFileTest, NestingIsLimited) {
    Scripted object;
    // Two wrappings of this file and one of the native object must still open; with ten more, each
    // must be refused.
    Bytes file = Wrapped(Wrapped(FileOf(object)));
    Bytes nativeFile = Wrapped(ASerialization::SaveToDataChunk(MakeRef<NativeTexture>())->ToBytes());
    EXPECT_NO_THROW(Utility::ReadFromFileBytes(object, file));
    EXPECT_NO_THROW(ASerialization::LoadFromBytes<NativeTexture>(nativeFile));
    for (int i = 0; i < 10; ++i) {
        file = Wrapped(file);
        nativeFile = Wrapped(nativeFile);
    }
    EXPECT_THROW(Utility::ReadFromFileBytes(object, file), FormatError);
    EXPECT_THAT([&] { ASerialization::LoadFromBytes<NativeTexture>(nativeFile); },
                Raises<FormatError>("LoadFromDataChunk wrong."));

    // Here the depth comes from embedded objects instead of frames: the chain is 101 records deep,
    // each the only child of the next.
    auto chain = MakeRef<Record>();
    for (int i = 0; i < 100; ++i) {
        auto parent = MakeRef<Record>();
        parent->children = {chain};
        chain = parent;
    }
    EXPECT_THROW(Utility::ReadFromFileBytes<Record>(FileOf(*chain)), FormatError);
}

TEST_F(FramedFileTest, FailedWriteShowsWhenTheWriterCloses) {
    // The file needs 36 bytes and the stream has room for 34, so the head fits and the payload
    // does not. WriteObject returns as usual, and Close is where the caller learns of it.
    Stream tooSmall(std::make_shared<Bytes>(34), 0, 34, true, ReadWriteMode::Write);
    ABinaryWriter writer(tooSmall);
    writer.WriteObject(Scripted());
    EXPECT_THAT([&] { writer.Close(); }, Raises<engine::IOError>("ABinaryWriter meet error."));
}

} // namespace
