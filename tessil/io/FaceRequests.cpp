/*
 * Starts the requests of avatar creation for callers of the C interface. Each entry point with a
 * generator casts the handle to a FaceRequestTarget, lets that start the work and detaches the
 * request, which passes the reference to the caller. The beauty editor has no generator and goes
 * through a function pointer that must be set beforehand.
 */
#include "tessil/io/FaceRequests.h"

#include "tessil/api/request.h"

using namespace tessil;

namespace {
// While this is null, the entry point below returns a null handle.
Ptr<Request> (*g_startBeautyEditor)() = nullptr;
}

void tessil::SetBeautyEditorInitializer(Ptr<Request> (*start)()) {
    g_startBeautyEditor = start;
}

TessilHandle AsyncRequest_InitializeBeautyEditorRequest() {
    return Guard([] { return g_startBeautyEditor ? g_startBeautyEditor().Detach() : nullptr; });
}

TessilHandle AsyncRequest_InitializeDetectionRequest(TessilHandle generator, const char* modelFolder) {
    return Guard([&] { return Cast<FaceRequestTarget>(generator).StartInitializeDetection(modelFolder).Detach(); });
}

// The block handles become Ptr<Object> in this call, which lets the stages hold them independently
// of the caller.
TessilHandle AsyncRequest_FrontFaceAnalyseExRequest_New(TessilHandle generator, TessilHandle requestBlock,
                                                        TessilHandle responseBlock) {
    return Guard(
        [&] { return Cast<FaceRequestTarget>(generator).StartFrontAnalysis(requestBlock, responseBlock).Detach(); });
}

TessilHandle AsyncRequest_SideFaceAnalyseExRequest_New(TessilHandle generator, TessilHandle requestBlock,
                                                       TessilHandle responseBlock) {
    return Guard(
        [&] { return Cast<FaceRequestTarget>(generator).StartSideAnalysis(requestBlock, responseBlock).Detach(); });
}

TessilHandle AsyncRequest_GenFinalFaceTexRequest(TessilHandle generator) {
    return Guard([&] { return Cast<FaceRequestTarget>(generator).StartFinalTexture().Detach(); });
}
