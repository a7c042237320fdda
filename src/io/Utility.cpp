/*
 * Writes serializable objects as whole framed files and reads them back. The write functions share
 * WriteFramed, which fills a memory stream that is then saved to disk, returned, or turned into a
 * chunk. The reads narrow down the same way: bytes become a chunk, a chunk opens a stream, and the
 * stream goes to ABinaryReader. WriteToLocalFile reports failure by returning false, whereas the
 * other functions throw.
 */
#include "io/Utility.h"

#include "core/HostBoxes.h"
#include "engine/base/ThreadPool.h"
#include "io/ABinaryWriter.h"
#include "io/Crc32.h"
#include "io/NativeMemory.h"

namespace ABase::Utility {

using AIO::DataChunk, AIO::IVNSerialization, AIO::ResourcePlatform, AIO::Stream;

namespace {

// The starting size, 1048576 bytes, and not a limit: the stream grows.
constexpr int kChunkCapacity = 1 << 20;

void RaiseWriteFailedBox() {
    HostBoxes::ShowMessage(HostBoxes::Text("IOException"));
}

void RaiseMemoryErrorBox() {
    HostBoxes::ShowCritical(nullptr, HostBoxes::Text("MemoryError"),
                            TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
}

// Does not look for failed writes. They only set a flag on the stream, so the caller must test
// isWriteBad afterwards.
void WriteFramed(Stream& stream, const IVNSerialization& val, ResourcePlatform platform, EncryptMethod method,
                 bool isLittleEndian) {
    AIO::ABinaryWriter writer(stream, isLittleEndian, platform);
    writer.WriteObject(val, method);
    writer.Close();
}

[[noreturn]] void ThrowNothingToRead() {
    throw engine::FormatError("ReadFromFileBytes wrong.");
}

} // namespace

// A closed stream that is not null makes Length throw, so it counts neither as empty nor as
// filled.
bool IsNullOrEmpty(const Stream* stream) {
    return !stream || stream->Length() == 0;
}

bool IsNullOrEmpty(const DataChunk* chunk) {
    return !chunk || chunk->length() == 0;
}

bool WriteToLocalFile(const std::string& localFilePath, const std::string& localCrcFilePath,
                      const IVNSerialization& val, ResourcePlatform resourcePlatform, EncryptMethod encodingMathod,
                      bool isLittleEndian, bool forceLittleEndian) {
    try {
        // Going through memory keeps the old file whole if anything fails, and makes one write of thousands.
        Stream stream;
        WriteFramed(stream, val, resourcePlatform, encodingMathod, isLittleEndian || forceLittleEndian);
        // Must come before SaveToFile, or an incomplete frame would replace the old file.
        if (stream.isWriteBad()) {
            engine::RunOnMainThread(RaiseWriteFailedBox);
            return false;
        }
        stream.SaveToFile(localFilePath);
        // The data file has been replaced by now. If the CRC save returns kSaveFailed, the result
        // is false, but the new data stays and no box appears.
        return localCrcFilePath.empty() ||
               GameKit::Crc32::SaveFileBytesCrcFile(stream, localCrcFilePath) != GameKit::Crc32::kSaveFailed;
    } catch (...) {
        // Whatever was thrown, a failed SaveToFile included, ends here and leads to the box below
        // instead of reaching the caller.
        Log::Exception("Utility.WriteToLocalFile");
    }
    engine::RunOnMainThread(RaiseMemoryErrorBox);
    return false;
}

Ref<Stream> WriteToMemoryStream(const IVNSerialization& val, ResourcePlatform resourcePlatform,
                                EncryptMethod encodingMathod, bool isLittleEndian, bool forceLittleEndian,
                                int assumedSize) {
    if (val.headerTag().empty())
        throw engine::InvalidCastError("Not a IVNSerialization class.");
    auto stream = MakeRef<Stream>(assumedSize);
    WriteFramed(*stream, val, resourcePlatform, encodingMathod, isLittleEndian || forceLittleEndian);
    if (stream->isWriteBad())
        throw engine::OutOfMemoryError("WriteToMemoryStream failed.");
    return stream;
}

Ref<DataChunk> WriteToDataChunk(const IVNSerialization& val, ResourcePlatform resourcePlatform,
                                EncryptMethod encodingMathod, bool isLittleEndian, bool forceLittleEndian) {
    const Ref<Stream> stream =
        WriteToMemoryStream(val, resourcePlatform, encodingMathod, isLittleEndian, forceLittleEndian, kChunkCapacity);
    // `stream` holds the native handle until the chunk has been built from it.
    return MakeRef<DataChunk>(stream->natvieHandle());
}

void ReadFromFileBytes(IVNSerialization& obj, const Ref<DataChunk>& fileBuffer) {
    if (fileBuffer->length() == 0)
        ThrowNothingToRead();
    // The temporary reference to the stream lives until the end of this statement, so it covers
    // the whole read.
    ReadFromFileBytes(obj, *fileBuffer->OpenReadStream());
}

void ReadFromFileBytes(IVNSerialization& obj, Stream& stream) {
    // Tests the whole length and not what is left after the read position.
    if (stream.Length() == 0)
        ThrowNothingToRead();
    AIO::ABinaryReader(stream).ReadObject(obj);
}

void ReadFromFileBytes(IVNSerialization& obj, ByteView bytes) {
    // The chunk points into `bytes` without copying, so `obj` must not keep references into it
    // after the call.
    ReadFromFileBytes(obj, MakeRef<DataChunk>(AIO::detail::BorrowedChunk(bytes)));
}

} // namespace ABase::Utility
