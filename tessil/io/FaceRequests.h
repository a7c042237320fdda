#pragma once

#include "tessil/io/Request.h"

#include <string>

namespace tessil {

/// What the requests of avatar creation ask of a face texture generator. Each operation starts its work with
/// Request::Start; the stages must hold the generator and the blocks, which the caller may release at any time.
class FaceRequestTarget : public Object {
public:
    virtual Ptr<Request> StartInitializeDetection(std::string modelFolder) = 0;
    virtual Ptr<Request> StartFrontAnalysis(Ptr<Object> requestBlock, Ptr<Object> responseBlock) = 0;
    virtual Ptr<Request> StartSideAnalysis(Ptr<Object> requestBlock, Ptr<Object> responseBlock) = 0;
    virtual Ptr<Request> StartFinalTexture() = 0;
};

/// Names the function that starts the beauty editor's initialisation. Without one that request is refused.
void SetBeautyEditorInitializer(Ptr<Request> (*start)());

} // namespace tessil
