#pragma once

#include "core/AsyncRequestBase.h"

#include <string>

/// The background requests of beauty editing and avatar creation. Start them with AsyncRequestBase::Start.
namespace AAsyncRequest {

/// What the requests need of a face texture generator. The blocks belong to the native generator.
class FaceRequestSource {
public:
    virtual ~FaceRequestSource() = default;

    virtual TessilHandle nativeHandle() const = 0;
    virtual TessilHandle frontFaceExReqNative() = 0;
    virtual TessilHandle frontFaceRespNative() = 0;
    virtual TessilHandle sideFaceExReqNative() = 0;
    virtual TessilHandle sideFaceRespNative() = 0;
    /// Reads the landmarks of a native front-face response block.
    virtual void ReadFrontFaceResp(TessilHandle responseBlock) = 0;
};

class InitializeBeautyEditorRequest final : public AsyncRequestBase {
public:
    InitializeBeautyEditorRequest();
};

/// Where the face detection's models lie below a streaming-assets folder (ending in a slash).
std::string DetectionModelFolder(const std::string& streamingAssetsFolder);

class InitializeDetectionRequest final : public AsyncRequestBase {
public:
    /// The models lie below the asset manager's streaming-assets folder.
    InitializeDetectionRequest(const FaceRequestSource& generator, const std::string& streamingAssetsFolder);
};

/// A request that keeps the generator it works for.
class PhotoRequest : public AsyncRequestBase {
public:
    const std::shared_ptr<FaceRequestSource> faceTexGenerator;

protected:
    PhotoRequest(TessilHandle handle, const char* failure, std::shared_ptr<FaceRequestSource> generator)
        : AsyncRequestBase(handle, failure), faceTexGenerator(std::move(generator)) {}
};

/// Leaves the landmarks in the generator before the callback runs.
class FrontFaceAnalyseExRequest final : public PhotoRequest {
public:
    explicit FrontFaceAnalyseExRequest(const std::shared_ptr<FaceRequestSource>& generator);

private:
    void OnRequestFinished() override;

    /// Held, because the generator may be destroyed before the request ends.
    ABase::NativeRef m_responseBlock;
};

class SideFaceAnalyseExRequest final : public PhotoRequest {
public:
    explicit SideFaceAnalyseExRequest(const std::shared_ptr<FaceRequestSource>& generator);
};

class GenFinalFaceTexRequest final : public PhotoRequest {
public:
    explicit GenFinalFaceTexRequest(const std::shared_ptr<FaceRequestSource>& generator);
};

} // namespace AAsyncRequest
