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
    return fmt::format("{0}/loadResource?resourceId={1}&resourceTypeName={2}&resPF={3}&level={4}",
                       AssetManager::resServerUrl(), PercentEncode(id()), kTypeName,
                       AssetManager::resourcePlatformName(), techniqueLevelName());
}

void RawFileContent::AsyncSetBinaryData(const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>& data,
                                        Action finishCallback) {
    if (!ABase::Utility::IsNullOrEmpty(data)) {
        if (!data->isFileStream() || data->GetCompressed())
            return AsyncUncompressAndReopenFromCacheFile(resultBox, data, std::move(finishCallback));
        setBinaryData(data);
    }
    finishCallback();
}

void RawFileContent::AsyncUncompressAndReopenFromCacheFile(const ResultBoxPtr& resultBox,
                                                           const Ref<AIO::DataChunk>& data, Action callback) {
    const auto reopened = std::make_shared<bool>(false);
    AsyncWorkSet().StartThreadWork(
        nullptr,
        [data, reopened, files = cacheFiles()] {
            *reopened = data->DecompressAndReopenFromCacheFile(files.path, files.crcPath, kReadFromFileThreshold);
        },
        [self = ABase::Shared(this), resultBox, data, reopened, callback = std::move(callback)] {
            if (!*reopened)
                resultBox->SetError(nullptr, "IOException");
            if (self->state() && !resultBox->shouldHalt())
                self->setBinaryData(data);
            callback();
        });
}

void RawFileContent::OnDestroy() {
    ContentBase::OnDestroy();
    _BinaryData = nullptr;
}
