/*
 * Wraps the native library's request functions in request objects: each constructor obtains a
 * native handle and gives it to the base class with a name for failures. The photo requests also
 * keep their generator, and the front-face one reads its result back when it finishes.
 */
#include "core/FaceRequests.h"

#include "core/Types.h"
#include "tessil/api/request.h"

namespace AAsyncRequest {

namespace {

TessilHandle StartFrontAnalysis(FaceRequestSource& generator) {
    return AsyncRequest_FrontFaceAnalyseExRequest_New(generator.nativeHandle(), generator.frontFaceExReqNative(),
                                                      generator.frontFaceRespNative());
}

TessilHandle StartSideAnalysis(FaceRequestSource& generator) {
    return AsyncRequest_SideFaceAnalyseExRequest_New(generator.nativeHandle(), generator.sideFaceExReqNative(),
                                                     generator.sideFaceRespNative());
}

} // namespace

InitializeBeautyEditorRequest::InitializeBeautyEditorRequest()
    : AsyncRequestBase(AsyncRequest_InitializeBeautyEditorRequest(), "InitializeBeautyEditorRequest.New") {}

// Joins the texts as they are: without the closing slash the caller's last folder name would run
// into the first one here.
std::string DetectionModelFolder(const std::string& streamingAssetsFolder) {
    return streamingAssetsFolder + "corvanta/fd/";
}

// The temporary path lives until the base initializer ends, so its characters are valid only
// during the native call.
InitializeDetectionRequest::InitializeDetectionRequest(const FaceRequestSource& generator,
                                                       const std::string& streamingAssetsFolder)
    : AsyncRequestBase(AsyncRequest_InitializeDetectionRequest(generator.nativeHandle(),
                                                               DetectionModelFolder(streamingAssetsFolder).c_str()),
                       "InitializeDetectionRequest.New") {}

// Bases are initialised before members, so Require sees the generator before m_responseBlock
// dereferences it.
FrontFaceAnalyseExRequest::FrontFaceAnalyseExRequest(const std::shared_ptr<FaceRequestSource>& generator)
    : PhotoRequest(StartFrontAnalysis(Require(generator, "faceTexGenerator")), "FrontFaceAnalyseExRequest.New",
                   generator),
      m_responseBlock(ABase::NativeRef::Share(generator->frontFaceRespNative())) {}

void FrontFaceAnalyseExRequest::OnRequestFinished() {
    if (m_responseBlock)
        faceTexGenerator->ReadFrontFaceResp(m_responseBlock.get());
}

SideFaceAnalyseExRequest::SideFaceAnalyseExRequest(const std::shared_ptr<FaceRequestSource>& generator)
    : PhotoRequest(StartSideAnalysis(Require(generator, "faceTexGenerator")), "SideFaceAnalyseExRequest.New",
                   generator) {}

// This request takes no request or response block: the generator's handle is its whole input.
GenFinalFaceTexRequest::GenFinalFaceTexRequest(const std::shared_ptr<FaceRequestSource>& generator)
    : PhotoRequest(AsyncRequest_GenFinalFaceTexRequest(Require(generator, "faceTexGenerator").nativeHandle()),
                   "GenFinalFaceTexRequest.New", generator) {}

} // namespace AAsyncRequest
