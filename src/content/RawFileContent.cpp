/*
 * Builds the address of a resource file and turns the bytes that arrive into unpacked data held by
 * the content. AsyncSetBinaryData refuses empty data, keeps an uncompressed file stream as it is,
 * and has anything else written to the cache file by thread work, whose completion stores the
 * result.
 */
#include "content/RawFileContent.h"

#include "content/assets/AssetManager.h"
#include "core/AsyncWorkSet.h"
#include "core/OutsideInput.h"
#include "io/Utility.h"

namespace {

/// A file of this size or more stays on disk.
constexpr int kReadFromFileThreshold = 8 << 20;

} // namespace

std::string RawFileContent::remoteURL() const {
    // Encoding keeps an id from spilling into the other parameters: `a&b` is sent as `a%26b`.
    return fmt::format("{0}/loadResource?resourceId={1}&resourceTypeName={2}&resPF={3}&level={4}",
                       AssetManager::resServerUrl(), PercentEncode(id()), kTypeName,
                       AssetManager::resourcePlatformName(), techniqueLevelName());
}

void RawFileContent::AsyncSetBinaryData(const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>& data,
                                        Action finishCallback) {
    if (ABase::Utility::IsNullOrEmpty(data)) {
        // No bytes are no file: taken for one, they would let a closet item be built and cached without it.
        Log::Error("The resource {} came without bytes.", id());
        resultBox->SetError(nullptr, "IOException");
    } else if (!data->isFileStream() || data->GetCompressed()) {
        // Returns because the completion handler calls the callback; falling through would call it
        // twice.
        return AsyncUncompressAndReopenFromCacheFile(resultBox, data, std::move(finishCallback));
    } else {
        setBinaryData(data);
    }
    finishCallback();
}

void RawFileContent::AsyncUncompressAndReopenFromCacheFile(const ResultBoxPtr& resultBox,
                                                           const Ref<AIO::DataChunk>& data, Action callback) {
    // Skipped remains when the load had halted before the work ran. Nothing was written then, so
    // the completion neither reports an error nor removes files.
    enum class Outcome { Skipped, Refused, Cached };
    const auto outcome = std::make_shared<Outcome>(Outcome::Skipped);
    AsyncWorkSet().StartThreadWork(
        nullptr,
        [resultBox, data, outcome, files = cacheFiles()] {
            // A load that has ended leaves nobody to check these bytes before a later load trusts them.
            if (resultBox->shouldHalt())
                return;
            const bool cached =
                data->DecompressAndReopenFromCacheFile(files.path, files.crcPath, kReadFromFileThreshold);
            *outcome = cached ? Outcome::Cached : Outcome::Refused;
        },
        [self = ABase::Shared(this), resultBox, data, outcome, callback = std::move(callback)] {
            if (*outcome == Outcome::Refused) {
                Log::Error("The resource {} was not loaded, as its bytes could not be cached.", self->id());
                resultBox->SetError(nullptr, "IOException");
            } else if (*outcome == Outcome::Cached && self->state()) {
                // The load can end, or the data be rejected, while the file is being written. The
                // fresh cache files are then removed so that a later load does not pick them up.
                if (resultBox->shouldHalt() || self->isDataRejected())
                    self->RemoveCacheFiles();
                else
                    self->setBinaryData(data);
            }
            // Called for every outcome, as the caller waits for it even when nothing was stored.
            callback();
        });
}

void RawFileContent::OnDestroy() {
    ContentBase::OnDestroy();
    _BinaryData = nullptr;
}
