#pragma once

#include "core/Types.h"
#include "engine/graphics/Camera.h"

class AvatarEx;
enum class AvatarPartType;
namespace engine {
class Material;
class SkinnedMeshRenderer;
} // namespace engine

/// Redraws an avatar's head and body skin with the highlight shader, through a camera of its own over the presented
/// frame. The copies share the avatar's bones and meshes, which a rebuild of the avatar replaces: a copy whose part is
/// gone stops drawing.
class HighLightFunction : public engine::Component {
public:
    /// Copies the scene's main camera before each of its renders and draws the highlight layer over what is there.
    class HighLightCamera : public engine::Component, public engine::CameraHooks {
    public:
        Handle<engine::Camera> _Camera;

    private:
        void Start() override;
        void OnPreRender() override;
    };

    /// A new object "__HighLightRoot_" with a function for this avatar.
    static Handle<HighLightFunction> CreateFunction(const Handle<AvatarEx>& mainAvatar);
    static void DestroyFunction(const Handle<HighLightFunction>& func);

    void Run();
    void Stop();

    static Handle<engine::Material> CretaeMaterial(const std::string& shaderPath);
    void CreateAvatarPart(const Handle<Node>& root, const Handle<engine::Material>& mat);
    void AddPartSkinMeshRender(const Handle<Node>& root, const Handle<engine::Material>& mat, AvatarPartType part);
    void CreateCamera(const Handle<Node>& root);
    /// `warning` is not passed on: the highlight always shows its calm colour.
    void UpdateMaterialParams(float mask_red, float warning);

    Handle<engine::Material> _TmpMaterial;
    Handle<AvatarEx> mainAvatar;

private:
    struct Mirror {
        Handle<engine::SkinnedMeshRenderer> source;
        Handle<engine::SkinnedMeshRenderer> copy;
    };

    void Start() override;
    void LateUpdate() override;

    Owned<engine::Material> m_ownMaterial;
    std::vector<Mirror> m_mirrors;
};
