// The final generation: the head fitted to both analyses, and the face's texture made from the photographs.

#include "tessil/data/PrimaryData.h"
#include "tessil/face/FaceTexture.h"
#include "tessil/face/Generator.h"

#include <memory>
#include <mutex>
#include <stdexcept>

namespace tessil {
namespace {

/// The head and what follows it, read from the archives by the first generation of the process and shared with every
/// later one: it is read-only once loaded. A load that fails is tried again by the next generation.
std::shared_ptr<const FaceModel> SharedFaceModel() {
    // Never destroyed, as a worker may still be generating while the process exits.
    static auto& mutex = *new std::mutex;
    static auto& model = *new std::shared_ptr<const FaceModel>;
    const std::scoped_lock lock(mutex);
    if (!model)
        model = std::make_shared<const FaceModel>(FaceModel::Load());
    return model;
}

} // namespace

struct FaceGenerator::Generation {
    FittedHead fitted;
    Pixels face;
};

Ptr<Request> FaceGenerator::StartFinalTexture() {
    const bool analysed = m_front && m_side && m_frontResult && m_sideResult;
    auto made = std::make_shared<Generation>();
    return Request::Start(
        [analysed, made, front = m_front, side = m_side, frontResult = m_frontResult, sideResult = m_sideResult] {
            if (!analysed)
                throw std::runtime_error("face generation needs both photographs analysed");
            const std::shared_ptr<const FaceModel> model = SharedFaceModel();
            made->fitted = FitHead(*model, *frontResult, *sideResult);
            made->face = MakeFaceTexture(front->colour, side->colour, *model, made->fitted);
            return true;
        },
        [self = Ptr(this), made] {
            if (auto* primary = dynamic_cast<DataObject<PrimaryData>*>(self->m_primaryData.get())) {
                PrimaryData& data = primary->edit();
                data.floats[ADE_PrimaryField_PupilDist] = made->fitted.pupilDistance;
                data.floats[ADE_PrimaryField_EyeballScale] = made->fitted.eyeballScale;
            }
            self->m_generation = made;
            return true;
        });
}

Ptr<Object> FaceGenerator::GeneratedMesh(int32_t kind) const {
    constexpr int32_t kHead = 8;
    constexpr int32_t kLashes = 9;
    if (!m_generation || (kind != kHead && kind != kLashes))
        return nullptr;
    return New<DataObject<MeshDiff>>(kind == kHead ? m_generation->fitted.head : m_generation->fitted.lashes);
}

bool FaceGenerator::TransferTextures(Object& document) {
    auto* avatar = dynamic_cast<Document*>(&document);
    return m_generation && avatar && PutFaceTexture(*avatar, m_generation->face);
}

} // namespace tessil
