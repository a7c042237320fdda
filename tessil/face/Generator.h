#pragma once

#include "tessil/face/FaceAnalysis.h"
#include "tessil/face/Photos.h"
#include "tessil/io/FaceRequests.h"

#include <atomic>
#include <memory>

namespace tessil {

/// The bytes of an analysis's request or response, little-endian. The front response is an int32 count n and 200
/// slots of two float32 (x, y), of which the first n are the landmarks. The side response is an int32 facing (+1
/// the picture's right, -1 its left, 0 none found), an int32 count n and 16 slots of two float32 (x, y), of which
/// the first n are the profile's points in ProfilePoint's order. The request blocks are empty.
struct FaceBlock final : Object {
    explicit FaceBlock(size_t size) : bytes(size) {}
    Bytes bytes;
};

inline constexpr size_t kFrontLandmarkSlots = 200;
inline constexpr size_t kProfileSlots = 16;

/// Checks and analyses the two photographs and makes the avatar's face from them. Main thread, but for the
/// requests' work, which runs on the library's threads with what its stage holds.
class FaceGenerator final : public FaceRequestTarget {
public:
    FaceGenerator();

    /// `primaryData` is the new avatar's; `camera` may be null.
    void Prepare(Ptr<Object> primaryData, Ptr<Object> camera);
    /// Take the current photograph and check it at once; a photograph that fails is forgotten.
    void SetFrontPhoto();
    void SetSidePhoto();
    DetectionCode lastCode() const { return m_code; }

    const Ptr<FaceBlock>& frontRequest() const { return m_frontRequest; }
    const Ptr<FaceBlock>& frontResponse() const { return m_frontResponse; }
    const Ptr<FaceBlock>& sideRequest() const { return m_sideRequest; }
    const Ptr<FaceBlock>& sideResponse() const { return m_sideResponse; }

    Ptr<Request> StartInitializeDetection(std::string modelFolder) override;
    Ptr<Request> StartFrontAnalysis(Ptr<Object> requestBlock, Ptr<Object> responseBlock) override;
    Ptr<Request> StartSideAnalysis(Ptr<Object> requestBlock, Ptr<Object> responseBlock) override;
    Ptr<Request> StartFinalTexture() override;

    /// What the final generation made: 8 the head's mesh difference, 9 the eyelashes'; null for none.
    Ptr<Object> GeneratedMesh(int32_t kind) const;
    /// False when nothing was generated or `document` is not an avatar document.
    bool TransferTextures(Object& document);

    /// A photograph that passed its check, as decoded once for the analyses and the generation.
    struct Photo {
        PhotoFile file;
        RgbImage colour;
        GreyImage grey;
        FaceBox box;  ///< Of the front photograph's face.
        Mask subject; ///< What stands before the backdrop of the side photograph, read once for its check.
    };
    /// What the final generation works from and makes, in their own file.
    struct Generation;

private:
    std::atomic<DetectionCode> m_code = DetectionCode::Ok;
    Ptr<Object> m_primaryData;
    Ptr<Object> m_camera;
    std::shared_ptr<const LandmarkModel> m_model;
    std::shared_ptr<const Photo> m_front;
    std::shared_ptr<const Photo> m_side;
    std::shared_ptr<const FrontResult> m_frontResult;
    std::shared_ptr<const SideResult> m_sideResult;
    std::shared_ptr<const Generation> m_generation;
    Ptr<FaceBlock> m_frontRequest;
    Ptr<FaceBlock> m_frontResponse;
    Ptr<FaceBlock> m_sideRequest;
    Ptr<FaceBlock> m_sideResponse;
};

} // namespace tessil
