/*
 * Turns a file read, with an optional checksum test, into one piece of work for an AsyncWorkSet,
 * followed by the caller's main-thread step. The read owns its paths and its callback, so the
 * caller's arguments need not outlive the call.
 */
#include "wardrobe/ECHelperReads.h"

#include "io/Crc32.h"

namespace ECHelper {
namespace {

Ref<AIO::DataChunk> ReadCheckedFile(const std::string& filePath, const std::string& crcFilePath) {
    try {
        auto chunk = MakeRef<AIO::DataChunk>(filePath);
        // The length is tested first, so an empty chunk is returned without a look at the side
        // file.
        if (chunk->length() == 0 || crcFilePath.empty() ||
            GameKit::Crc32::CheckFileBytesCrcFile(*chunk->OpenReadStream(), crcFilePath))
            return chunk;
    } catch (...) {
        // The throw ends here and becomes a null chunk, so loadCallback still runs.
        Log::Exception("ECHelper.AsyncLoadLocalFile");
    }
    return nullptr;
}

} // namespace

void detail::RunRead(AsyncWorkSet* workSet, const ResultBoxPtr& resultBox, Action read, Action mainThreadCallback) {
    // Without a set, a temporary one runs the work on the calling thread; it is gone when the
    // statement ends.
    if (workSet)
        workSet->StartThreadWork(resultBox, std::move(read), std::move(mainThreadCallback));
    else
        AsyncWorkSet().StartThreadWork(resultBox, std::move(read), std::move(mainThreadCallback), false);
}

void AsyncLoadLocalFile(AsyncWorkSet* workSet, const ResultBoxPtr& resultBox, std::string filePath,
                        std::string crcFilePath, std::function<void(const Ref<AIO::DataChunk>&)> loadCallback,
                        Action mainThreadCallback) {
    auto read = [filePath = std::move(filePath), crcFilePath = std::move(crcFilePath),
                 loadCallback = std::move(loadCallback)] { loadCallback(ReadCheckedFile(filePath, crcFilePath)); };
    detail::RunRead(workSet, resultBox, std::move(read), std::move(mainThreadCallback));
}

} // namespace ECHelper
