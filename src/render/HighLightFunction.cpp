/*
 * Start makes one material, a copy of the head's and the body's skin renderer on the highlight
 * layer, and a child node with the camera that draws that layer. After that, LateUpdate keeps each
 * copy's cover texture up to date and turns off copies whose source is gone. Just before the
 * camera renders, it takes over the main camera's transform and hands the scene depth to the
 * copies, which it finds through its parent node.
 */
#include "render/HighLightFunction.h"

#include "avatar/AvatarEx.h"
#include "avatar/AvatarTypes.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/graphics/Texture.h"
#include "engine/scene/Node.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightManager.h"
#include "render/PlatformRenderDriver.h"
#include "render/RenderLayers.h"

namespace {

constexpr const char* kShader = "FX/HighLightBodyPart";
constexpr float kUnmasked = 9999;

} // namespace

Handle<HighLightFunction> HighLightFunction::CreateFunction(const Handle<AvatarEx>& mainAvatar) {
    const Handle<Node> root = Node::Create("__HighLightRoot_");
    // The node stays inactive until the avatar is set, because Start reads the avatar to find the
    // parts and would make no copies without it.
    root->SetActive(false);
    const Handle<HighLightFunction> function = root->AddComponent<HighLightFunction>();
    function->mainAvatar = mainAvatar;
    root->SetActive(true);
    return function;
}

void HighLightFunction::DestroyFunction(const Handle<HighLightFunction>& func) {
    if (func && func->node())
        engine::DestroyImmediate(func->node());
}

void HighLightFunction::Run() {
    node()->SetActive(true);
}

void HighLightFunction::Stop() {
    node()->SetActive(false);
}

Handle<engine::Material> HighLightFunction::CretaeMaterial(const std::string& shaderPath) {
    return engine::Create<engine::Material>(engine::Shader::Find(shaderPath));
}

void HighLightFunction::Start() {
    // A material that is already there, such as one made by an earlier UpdateMaterialParams, is
    // kept. `m_ownMaterial` owns what is made here, and `_TmpMaterial` is the handle through which
    // it is used.
    if (!_TmpMaterial) {
        m_ownMaterial = Owned<engine::Material>(CretaeMaterial(kShader));
        _TmpMaterial = m_ownMaterial;
        _TmpMaterial->SetFloat("mask_red", kUnmasked);
        _TmpMaterial->SetFloat("warning", 0);
    }
    CreateAvatarPart(node(), _TmpMaterial);
    CreateCamera(node());
}

void HighLightFunction::CreateAvatarPart(const Handle<Node>& root, const Handle<engine::Material>& mat) {
    AddPartSkinMeshRender(root, mat, AvatarPartType::Head);
    AddPartSkinMeshRender(root, mat, AvatarPartType::BodySkin);
}

void HighLightFunction::AddPartSkinMeshRender(const Handle<Node>& root, const Handle<engine::Material>& mat,
                                              AvatarPartType part) {
    const Handle<engine::SkinnedMeshRenderer> source =
        mainAvatar ? mainAvatar->GetAvatarPartMeshRenderer(part) : Handle<engine::SkinnedMeshRenderer>();
    // Without an avatar, or without this part, no copy is made and the highlight leaves the part
    // out.
    if (!source)
        return;
    const Handle<Node> mirror = Node::Create(source->node()->name(), root);
    mirror->setLayer(RenderLayers::kHighlight);
    const Handle<engine::SkinnedMeshRenderer> copy = mirror->AddComponent<engine::SkinnedMeshRenderer>();
    // With the source's own bones the copy follows every pose without any work per frame.
    copy->setBones(source->bones());
    copy->setRootBone(source->rootBone());
    copy->setSharedMesh(source->sharedMesh());
    // The highlight material fills as many slots as the source has: three materials there give
    // three entries of `mat` here.
    copy->setSharedMaterials(std::vector(source->sharedMaterials().size(), mat));
    m_mirrors.push_back({source, copy});
}

void HighLightFunction::LateUpdate() {
    for (const Mirror& mirror : m_mirrors) {
        if (!mirror.copy)
            continue;
        // A rebuild destroys the part and its bones; the copy would otherwise draw the mesh at its own node.
        if (!mirror.source) {
            mirror.copy->setEnabled(false);
            continue;
        }
        // The skin's texture says in its alpha where garments hide the skin, which the highlight leaves out as the
        // skin does.
        Handle<engine::Texture> cover = mirror.source->propertyBlock().GetTexture("_MainTex");
        // The property block is asked first, then the source's own material; white stands in when
        // neither has a texture.
        if (const Handle<engine::Material> own = mirror.source->sharedMaterial(); !cover && own)
            cover = own->GetTexture("_MainTex");
        // Set on the copy's property block, since the head and the body share one material but
        // need different textures.
        mirror.copy->propertyBlock().SetTexture("_MainTex", cover ? cover : engine::Texture2D::whiteTexture());
    }
}

void HighLightFunction::CreateCamera(const Handle<Node>& root) {
    Node::Create("__Camera", root)->AddComponent<HighLightCamera>();
}

void HighLightFunction::UpdateMaterialParams(float mask_red, float /*warning*/) {
    // A call before Start finds no material and makes it here; Start then uses this one.
    if (!_TmpMaterial) {
        m_ownMaterial = Owned<engine::Material>(CretaeMaterial(kShader));
        _TmpMaterial = m_ownMaterial;
        _TmpMaterial->SetFloat("mask_red", kUnmasked);
    } else {
        _TmpMaterial->SetFloat("mask_red", mask_red);
    }
}

void HighLightFunction::HighLightCamera::Start() {
    if (_Camera)
        return;
    _Camera = node()->AddComponent<engine::Camera>();
    // The copy comes before the settings below, which it would otherwise overwrite. Without a
    // driver or a main camera the new camera keeps its defaults.
    if (const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::instance();
        driver && driver->peekMainCamera())
        _Camera->CopyFrom(*driver->peekMainCamera());
    // Only the copies are on this layer, and nothing is cleared, so they are added to the picture
    // that is already there.
    _Camera->setCullingMask(RenderLayers::Mask(RenderLayers::kHighlight));
    _Camera->setClearFlags(engine::CameraClearFlags::Nothing);
    _Camera->setDepth(-0.5f);
}

void HighLightFunction::HighLightCamera::OnPreRender() {
    // Local values are copied, so the two cameras coincide only while the transforms of their
    // parents do.
    if (const Handle<Node> main = Node::FindWithTag("MainCamera")) {
        node()->setLocalPosition(main->localPosition());
        node()->setLocalRotation(main->localRotation());
        node()->setLocalScale(main->localScale());
    }
    // The frame's depth, where this frame's G pass drew it: what stands in front of the skin hides its glow. Without
    // it, the far plane hides nothing.
    Handle<engine::Texture> seen = engine::Texture2D::whiteTexture();
    if (const auto gPass = CustomLightManager::takeGenerator(GeneratorKind::GPass).As<CustomLightGPassGenerator>();
        gPass && gPass->isActiveAndEnabled() && gPass->takeScreenDepthTexture())
        seen = gPass->takeScreenDepthTexture();
    // Relies on CreateCamera having put this node directly under the function's node; under
    // another parent the copies get no depth.
    if (const Handle<HighLightFunction> function =
            node()->parent() ? node()->parent()->GetComponent<HighLightFunction>() : Handle<HighLightFunction>()) {
        for (const Mirror& mirror : function->m_mirrors) {
            if (mirror.copy)
                mirror.copy->propertyBlock().SetTexture("_SceneDepth", seen);
        }
    }
}
