#pragma once

#include "document/AvatarData.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/IDParameterTable.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "states/MedicalBeautyState.h"
#include "states/SimpleStates.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "ui/WindowManager.h"

using SdkApp::MedicalBeautyState;
using Slot = AModules::AvatarFaceShape::BlendShapeParam;

/// The face-shape editing state over the sample's "avatar-1".
class FaceShapeStateTest : public ShownAvatarTest {
protected:
    std::shared_ptr<MedicalBeautyState> Open() { return OpenInFront<MedicalBeautyState>(); }

    ADE::IDParameterTable& table() { return *document().primaryData()->faceShapeParamters(); }

    std::vector<Vec3> HeadVertices() { return Piece("Head")->sharedMesh()->vertices(); }

    /// The world point that `camera` shows at a screen position, whose z is the depth along its view.
    static Vec3 Unproject(const engine::Camera& camera, Vec3 onScreen) {
        const engine::Ray ray = camera.ScreenPointToRay({onScreen.x, onScreen.y});
        const Vec3 forward = camera.node()->forward();
        const float nearDepth = glm::dot(ray.origin - camera.node()->position(), forward);
        return ray.origin + ray.direction * ((onScreen.z - nearDepth) / glm::dot(ray.direction, forward));
    }

    /// Runs frames until the callback has run, and counts its runs.
    struct Calls {
        int count = 0;
        MedicalBeautyState::Finished callback() {
            return [this] { ++count; };
        }
    };
};
