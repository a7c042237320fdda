#pragma once

#include "content/ContentBase.h"

/// The bytes of one file of the resource server, unpacked.
class RawFileContent final : public ContentBase {
public:
    static constexpr std::string_view kTypeName = "resfile";

    using ContentBase::ContentBase;

    /// None after a failed load, and for an empty file.
    const Ref<AIO::DataChunk>& binaryData() const { return _BinaryData; }
    void setBinaryData(Ref<AIO::DataChunk> data) { _BinaryData = std::move(data); }

    std::string remoteURL() const override;
    void AsyncSetBinaryData(const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>& data,
                            Action finishCallback) override;
    /// The cache file is written as the data is set.
    void AsyncCacheToLocal() override {}
    void OnDestroy() override;

private:
    void AsyncUncompressAndReopenFromCacheFile(const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>& data,
                                               Action callback);

    Ref<AIO::DataChunk> _BinaryData;
};
