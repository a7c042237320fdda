/*
 * Exercises streams, the data chunks built on them, CRC side files and the saving of files, both
 * direct and in the background. Much of it concerns lifetime: who keeps bytes or a native stream
 * alive, and what remains after a close, a clear or an overwritten file. The rest makes writes
 * fail and checks what is left on disk and how the failure is reported.
 */
#include "engine/base/ThreadPool.h"
#include "io/ADataChunkAsyncSaver.h"
#include "io/Crc32.h"
#include "tests/io/IoTest.h"
#include "tests/support/RaisedBoxes.h"

namespace {

using namespace AIO;
using namespace test;
namespace Crc32 = GameKit::Crc32;
namespace Utility = ABase::Utility;
namespace fs = std::filesystem;
using testing::ElementsAre;

using StreamTest = IoTest;
using DataChunkTest = IoTest;
class LocalFileTest : public IoTest {
protected:
    RaisedBoxes raised;
};

TEST_F(StreamTest, ModeChoosesBetweenTwoPositions) {
    Stream stream;
    stream.Write(BytesOf("abcdef"));
    EXPECT_EQ(stream.ReadByte(), 'a');
    // In write mode Seek moves the write position, here from 6 to 4, and leaves the read position
    // at 1. XYZ then replaces "ef" and adds a byte, which gives abcdXYZ.
    EXPECT_EQ(stream.Seek(-2, SeekOrigin::Current), 4);
    stream.Write(BytesOf("XYZ"));

    stream.setReadWriteMode(ReadWriteMode::Read);
    EXPECT_EQ(stream.Position(), 1);
    EXPECT_EQ(stream.Seek(-1, SeekOrigin::End), 6);
    EXPECT_EQ(stream.ReadByte(), 'Z');
    stream.SetLength(5);
    EXPECT_EQ(stream.AsText(), "abcdX");

    // Beyond 32 bits a position is refused, rather than cut to one that exists.
    EXPECT_THROW(stream.Seek((std::int64_t{1} << 32) + 2, SeekOrigin::Begin), engine::OutOfRangeError);
    // Cut to 32 bits this length would be 2, and the 5 expected below would be lost.
    EXPECT_THROW(stream.SetLength((std::int64_t{1} << 32) + 2), engine::OutOfRangeError);
    EXPECT_EQ(stream.Position(), 5);
    EXPECT_EQ(stream.Length(), 5);
}

TEST_F(StreamTest, ReadingPastTheEndSetsAFlagThatResetClears) {
    Stream stream(BytesOf("ab"), ReadWriteMode::Read);
    Bytes buffer(5);
    EXPECT_EQ(stream.Read(buffer), 2);
    EXPECT_TRUE(stream.isReadBad());
    stream.Reset(true, false);
    EXPECT_FALSE(stream.isReadBad());
    EXPECT_EQ(stream.ReadByte(), 'a');
}

TEST_F(StreamTest, OnlyTheLastHolderCloses) {
    const auto stream = std::make_shared<Stream>();
    // The Ref counts as a holder, the shared_ptr does not. While the Ref exists, Close leaves the
    // stream usable; dropping it closes the stream although the object lives on.
    Ref<Stream> holder = stream;
    stream->Close();
    EXPECT_EQ(stream->Length(), 0);

    holder = nullptr;
    EXPECT_FALSE(stream->isReadBad());
    EXPECT_THAT([&] { stream->Position(); },
                Raises<engine::NullReferenceError>("Position _NativeHandle is null. Maybe has been closed"));
    EXPECT_THAT([&] { ABinaryReader{*stream}; },
                Raises<engine::InvalidDataError>("ABinaryReader failed to open stream!"));
}

TEST_F(StreamTest, SharedBytesAreUsedInPlaceAndOutliveTheStream) {
    auto bytes = std::make_shared<Bytes>(BytesOf("..abc.."));
    const std::weak_ptr<Bytes> watch = bytes;
    // The stream covers three bytes from offset 2, "abc". After the X two are left, so the write
    // of eight bytes is refused whole instead of being cut short.
    auto stream = MakeRef<Stream>(std::move(bytes), 2, 3, true, ReadWriteMode::Write);
    stream->WriteByte('X');
    stream->Write(BytesOf("too long"));
    EXPECT_TRUE(stream->isWriteBad());
    EXPECT_EQ(*watch.lock(), BytesOf("..Xbc.."));

    DataChunk chunk(stream->natvieHandle());
    stream = nullptr;
    EXPECT_EQ(chunk.ToBytes(), BytesOf("Xbc"));
    chunk.Clear();
    EXPECT_TRUE(watch.expired());
}

TEST_F(StreamTest, TextIsDecodedByItsByteOrderMark) {
    // No bytes give no text, which differs from an empty text. Without a mark the bytes count as
    // UTF-8: the three bad ones, C0 80 E4, become two replacement characters and the "b" survives.
    const std::pair<Bytes, std::optional<std::string>> cases[] = {
        {{}, std::nullopt},
        {{0xEF, 0xBB, 0xBF, 0xC3, 0xA9}, "é"},
        {{0xFF, 0xFE, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE}, "é\U0001F600"},
        {{0xFE, 0xFF, 0x4E, 0x2D}, "中"},
        {{'a', 0xC0, 0x80, 0xE4, 'b'}, "a\uFFFD\uFFFDb"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(Stream(bytes, ReadWriteMode::Read).AsText(), text);
}

TEST_F(StreamTest, PackageFilesOpenOnlyInsideThePackage) {
    package.Write("streaming/a/b.bytes", "packed");
    const std::string outside = package.Write("secret", "no");
    EXPECT_EQ(Stream::OpenAppAssetFile("a/b.bytes")->AsText(), "packed");
    // The third path leads out of the streaming folder to a file that does exist, so it is not
    // refused for want of a file. The second names a folder.
    for (const std::string& path : {std::string("missing"), std::string("a"), std::string("a/../../secret"), outside})
        EXPECT_FALSE(Stream::OpenAppAssetFile(path)) << path;
}

TEST_F(StreamTest, WrittenFileGetsItsFoldersAndItsCrc) {
    Stream file(PathOf("a/b/file"), ReadWriteMode::Write);
    file.Write(BytesOf("123456789"));
    EXPECT_FALSE(Crc32::CheckFileBytesCrcFile(file, PathOf("file.crc")));
    EXPECT_EQ(Crc32::SaveFileBytesCrcFile(file, PathOf("file.crc")), 0xCBF43926);
    // The side file is the CRC in four little-endian bytes.
    EXPECT_EQ(ReadFile(PathOf("file.crc")), "\x26\x39\xF4\xCB");
    EXPECT_TRUE(Crc32::CheckFileBytesCrcFile(file, PathOf("file.crc")));
    file.WriteByte(0);
    EXPECT_FALSE(Crc32::CheckFileBytesCrcFile(file, PathOf("file.crc")));
}

TEST_F(DataChunkTest, SharedStreamHasOnePositionAndIsRevived) {
    DataChunk chunk(BytesOf("abc"));
    const auto stream = chunk.GetSharedReadMemoryStream(false).shared();
    EXPECT_EQ(stream->ReadByte(), 'a');
    // A stream from OpenReadStream has its own position and starts at 0, while the shared one goes
    // on from 1.
    EXPECT_EQ(chunk.OpenReadStream()->ReadByte(), 'a');
    EXPECT_EQ(chunk.GetSharedReadMemoryStream(false)->ReadByte(), 'b');

    // Giving up the last hold closes the native stream, and a new hold does not reopen it. The
    // chunk then revives this same object, so existing pointers to it read again from the start.
    stream->UnGrab();
    stream->Grab();
    ASSERT_FALSE(stream->natvieHandle());
    EXPECT_EQ(chunk.GetSharedReadMemoryStream(true).get(), stream.get());
    EXPECT_EQ(stream->ReadByte(), 'a');
}

TEST_F(DataChunkTest, FileChunkSurvivesItsFile) {
    const std::string path = data.Write("file", "old");
    const DataChunk chunk(path);
    EXPECT_TRUE(chunk.isFileStream());
    Stream(path, ReadWriteMode::Write).Write(BytesOf("new"));
    EXPECT_EQ(chunk.ToBytes(), BytesOf("old"));
    chunk.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(DataChunk(PathOf("missing")).length(), 0);
}

TEST_F(DataChunkTest, FailedSaveIsLoggedAndLeavesNothing) {
    // A folder with contents occupies the target's name, so no file can take its place. The one
    // entry counted below is that folder, with no partial file beside it.
    data.Write("cache/taken/by-a-folder", "");
    DataChunk(BytesOf("abc")).SaveToFile(PathOf("cache/taken"));
    EXPECT_TRUE(Logged("SaveToFile failed"));
    EXPECT_EQ(std::distance(fs::directory_iterator(PathOf("cache")), {}), 1);
}

TEST_F(DataChunkTest, ReopensUnpackedFromTheCacheFile) {
    const Scripted object;
    const Bytes plain = Utility::WriteToDataChunk(object)->ToBytes();
    // The plain file has 36 bytes: above the threshold 0 the chunk goes on reading from the cache
    // file, below 1000 it does not.
    for (const int threshold : {0, 1000}) {
        const auto chunk = Utility::WriteToDataChunk(object, ResourcePlatform::Any, FileInfo::EncryptMethod::SevenZip);
        EXPECT_TRUE(chunk->GetCompressed());
        ASSERT_TRUE(chunk->DecompressAndReopenFromCacheFile(PathOf("c/data"), PathOf("c/crc"), threshold));
        EXPECT_FALSE(chunk->GetCompressed());
        EXPECT_EQ(chunk->isFileStream(), threshold == 0);
        EXPECT_EQ(chunk->ToBytes(), plain);
        EXPECT_EQ(BytesOf(ReadFile(PathOf("c/data"))), plain);
        EXPECT_TRUE(Crc32::CheckFileBytesCrcFile(*chunk->GetSharedReadMemoryStream(), PathOf("c/crc")));
    }
    EXPECT_FALSE(DataChunk(plain).DecompressAndReopenFromCacheFile(PathOf("c"), PathOf("crc"), 0));
}

TEST_F(DataChunkTest, SaverWritesAndDeletesThenCallsBack) {
    const std::string stale = data.Write("stale", "x");
    const auto chunk = MakeRef<DataChunk>(BytesOf("abc"));
    ADataChunkAsyncSaver saver;
    data.Write("occupied/inside", "x");
    // An empty chunk asks for its path to be deleted. That fails here because the folder has
    // contents, and the entries after it must still be carried out.
    saver.AddFile(MakeRef<DataChunk>(), PathOf("occupied"));
    saver.AddFile(chunk, PathOf("fresh"));
    saver.AddFile(MakeRef<DataChunk>(), stale);
    saver.AddFile(MakeRef<DataChunk>(), PathOf("never-there"));
    int calls = 0;
    saver.AsyncSave([&] { calls += engine::IsMainThread(); });
    // Clearing the chunk now must not affect the save already started.
    chunk->Clear();
    // Nothing is queued any more, so this callback runs at once, while the first one needs frames.
    // That one adds 1 only on the main thread, which makes 11.
    saver.AsyncSave([&] { calls += 10; });
    EXPECT_EQ(calls, 10);

    ASSERT_TRUE(FramesUntil([&] { return calls == 11; }));
    EXPECT_EQ(ReadFile(PathOf("fresh")), "abc");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(Logged("occupied"));
}

TEST_F(LocalFileTest, FailureKeepsTheOldFileAndRaisesItsBoxOnTheMainThread) {
    Scripted object;
    ASSERT_TRUE(Utility::WriteToLocalFile(PathOf("data"), PathOf("crc"), object));
    const std::string good = ReadFile(PathOf("data"));

    object.write = [](ABinaryWriter&) { throw std::runtime_error("boom"); };
    engine::ThreadPool::Post([&] { EXPECT_FALSE(Utility::WriteToLocalFile(PathOf("data"), PathOf("crc"), object)); });
    // The worker must finish before object.write is replaced below. Its message box waits until
    // the main thread runs a frame.
    engine::ThreadPool::WaitIdle();
    EXPECT_TRUE(raised.boxes().empty());
    Frame();

    // A frame that is begun but not ended fails as an IOException, whereas the exception thrown
    // above led to a MemoryError.
    object.write = [](ABinaryWriter& writer) { writer.BeginFile("unclosed", 0); };
    EXPECT_FALSE(Utility::WriteToLocalFile(PathOf("data"), PathOf("crc"), object));
    EXPECT_THAT(raised.Contents(), ElementsAre("MemoryError", "IOException"));
    EXPECT_EQ(ReadFile(PathOf("data")), good);
    EXPECT_TRUE(Crc32::CheckFileBytesCrcFile(Stream(PathOf("data"), ReadWriteMode::Read), PathOf("crc")));
}

TEST_F(LocalFileTest, FailedSideFileKeepsTheData) {
    // The CRC's path lies below "data", which is a file by then, so only the side file fails: the
    // result is false, but the data stays.
    EXPECT_FALSE(Utility::WriteToLocalFile(PathOf("data"), PathOf("data/crc"), Scripted()));
    EXPECT_TRUE(fs::exists(PathOf("data")));
    EXPECT_TRUE(raised.boxes().empty());
}

} // namespace
