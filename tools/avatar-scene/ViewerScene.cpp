/*
 * Sets up a viewer on an avatar that is already built and reports its state as JSON. ViewerScene
 * makes one named node carrying a ViewController and a component that owns the tinted hair
 * materials, then fills the controller from the avatar's head, eye, eyelash, hair and clothes.
 * Parts the avatar lacks are left unset. ViewerProbe shares no variable with it: it finds the node
 * again by name, so the scene has to be put up first for it to have anything to report.
 */
#include "tools/avatar-scene/ViewerScene.h"

#include "avatar/AvatarEx.h"
#include "avatar/parts/AvatarClothesPart.h"
#include "avatar/parts/AvatarHeadPart.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/gui/Gui.h"
#include "engine/scene/Node.h"
#include "render/CustomLightManager.h"
#include "render/PlatformRenderDriver.h"
#include "states/ViewController.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace Scenes {

namespace {

// Both the replacement of an earlier viewer and ViewerProbe look the node up by this name.
constexpr const char* kViewerNode = "__SceneViewer";
constexpr const char* kSecondHairNode = "__SceneViewerHair";
constexpr const char* kEyeRendererNode = "__Mesh_EyeBall";
constexpr std::string_view kRendererPrefix = "__Mesh_";

/// Keeps the materials that the viewer's scene made for as long as the viewer lives.
class ViewerMaterials final : public engine::Component {
public:
    std::vector<Owned<engine::Material>> materials;
};

// Takes the first four entries in order and ignores further ones. A shorter list makes at() throw,
// so [0.2, 0.1, 0.1] is rejected rather than given a default fourth value.
engine::Color ToColor(const Json& list) {
    return {list.at(0).get<float>(), list.at(1).get<float>(), list.at(2).get<float>(), list.at(3).get<float>()};
}

/// Copies of the hair's first two materials in another colour.
ViewController::HairMaterials TintedPair(const engine::SkinnedMeshRenderer& hair, const engine::Color& color,
                                         ViewerMaterials& kept) {
    // Slots start out empty and stay so where the hair has no material: hair with one material
    // gives a filled first slot and an empty second.
    std::array<Handle<engine::Material>, 2> pair;
    for (std::size_t slot = 0; slot < pair.size() && slot < hair.sharedMaterials().size(); ++slot) {
        const Handle<engine::Material>& original = hair.sharedMaterials()[slot];
        if (!original)
            continue;
        // The colour is set on a copy because the original is shared with the worn hair, which
        // would otherwise change colour too.
        Owned<engine::Material> copy = engine::Create<engine::Material>(original);
        copy->SetColor("_MainColor", color);
        // The handle has to be taken before the move below, which hands ownership to the
        // component.
        pair[slot] = copy;
        kept.materials.push_back(std::move(copy));
    }
    return {pair[0], pair[1]};
}

// The renderer must not be null. Missing material slots become null, so a renderer with one
// material yields that material and a null second one.
ViewController::HairOPData HairModel(const Handle<engine::SkinnedMeshRenderer>& renderer) {
    const std::vector<Handle<engine::Material>>& materials = renderer->sharedMaterials();
    return {renderer->node(), renderer, materials.empty() ? nullptr : materials[0],
            materials.size() < 2 ? nullptr : materials[1]};
}

/// A second hair model beside the worn one under the holder, hidden: the worn hair's cards on the same bones, in the
/// other colour of the scene's numbers, with materials of its own.
Handle<engine::SkinnedMeshRenderer> SecondHair(const engine::SkinnedMeshRenderer& worn, const engine::Color& color,
                                               ViewerMaterials& kept) {
    const Handle<Node> node = Node::Create(kSecondHairNode, worn.node()->parent());
    node->setLayer(worn.node()->layer());
    const Handle<engine::SkinnedMeshRenderer> renderer = node->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->setSharedMesh(worn.sharedMesh());
    renderer->setBones(worn.bones());
    renderer->setRootBone(worn.rootBone());
    const ViewController::HairMaterials own = TintedPair(worn, color, kept);
    // The list has two entries whatever the worn hair has: a third material is not carried over,
    // and a missing one leaves an empty entry.
    renderer->setSharedMaterials({own.m_material0, own.m_material1});
    node->SetActive(false);
    return renderer;
}

} // namespace

void ViewerScene(const Handle<AvatarEx>& avatar, const Json& numbers) {
    // The old viewer must go before the new node is created under the same name, or a lookup by
    // name could return the old one.
    if (const Handle<Node> old = Node::FindInScene(kViewerNode))
        engine::DestroyImmediate(old);
    const Handle<Node> holder = avatar->holderTransform() ? avatar->holderTransform() : avatar->node();
    const Handle<Node> node = Node::Create(kViewerNode);
    // Sits on the same node as the controller, so the materials go when the viewer's node is
    // destroyed.
    const Handle<ViewerMaterials> kept = node->AddComponent<ViewerMaterials>();
    const Handle<ViewController> viewer = node->AddComponent<ViewController>();
    viewer->mShowFPS = numbers.value("showFps", true);
    viewer->m_camera = PlatformRenderDriver::getInstance()->peekMainCamera();
    viewer->m_model = avatar->node();
    viewer->m_drag_model = avatar->node();

    if (const Handle<engine::SkinnedMeshRenderer> head = avatar->GetAvatarPartMeshRenderer(AvatarPartType::Head))
        viewer->m_part_head = head->node();
    viewer->m_part_eye = holder->Find(kEyeRendererNode);
    if (const std::shared_ptr<AvatarHeadPart> head = avatar->headPart(); head && head->eyelashMeshRender())
        viewer->m_part_eyelash = head->eyelashMeshRender()->node();

    // Hair without a mesh is treated as no hair. The colour entries are read only inside this
    // branch, where a missing key throws; without hair they may be absent.
    if (const Handle<engine::SkinnedMeshRenderer> hair = avatar->GetAvatarPartMeshRenderer(AvatarPartType::Hair);
        hair && hair->sharedMesh()) {
        viewer->m_part_hair = hair->node();
        viewer->m_hair_op = true;
        // The order matters for indices: the worn hair is entry 0 and the hidden second model
        // entry 1.
        viewer->m_hair_list.push_back(HairModel(hair));
        viewer->m_hair_list.push_back(HairModel(SecondHair(*hair, ToColor(numbers.at("secondHairColor")), *kept)));
        for (const Json& color : numbers.at("hairColors"))
            viewer->m_hair_materials_list.push_back(TintedPair(*hair, ToColor(color), *kept));
    }

    if (const auto clothes = avatar->GetAvatarPart<AvatarClothesPart>(AvatarPartType::Clothes)) {
        for (const Handle<Node>& garment : clothes->garmentNodes()) {
            // Empty handles are kept off the list because listed garments are later dereferenced
            // for their state without a test.
            if (!garment)
                continue;
            std::string name = garment->name();
            // Only a leading prefix is cut, so "__Mesh_Coat" is listed as "Coat" and "Coat" stays
            // as it is.
            if (name.starts_with(kRendererPrefix))
                name.erase(0, kRendererPrefix.size());
            viewer->m_colth_datas.push_back({std::move(name), garment});
        }
        if (!viewer->m_colth_datas.empty()) {
            // The last listed garment becomes the current one; of three, that is index 2. With an
            // empty list the cloth part stays unset and changing is not enabled.
            viewer->m_part_cloth = viewer->m_colth_datas.back().m_gameobject;
            viewer->m_cloth_change_enabled = true;
        }
    }
}

Json ViewerProbe() {
    const Handle<Node> node = Node::FindInScene(kViewerNode);
    const Handle<ViewController> viewer = node ? node->GetComponent<ViewController>() : nullptr;
    // Gives JSON null, not an empty object, when no viewer is up.
    if (!viewer)
        return nullptr;
    // Keeps three cases apart: true or false for a part that exists, null for one that doesn't.
    const auto active = [](const Handle<Node>& part) { return part ? Json(part->activeSelf()) : Json(nullptr); };
    Json garments = Json::array();
    for (const ViewController::ClothData& garment : viewer->ListedCloths())
        garments.push_back({{"name", garment.m_name}, {"active", garment.m_gameobject->activeSelf()}});
    Json hairs = Json::array();
    for (const ViewController::HairOPData& hair : viewer->m_hair_list)
        hairs.push_back(active(hair.m_gameobject));
    // May be empty, in which case detailScale is reported as null.
    const Handle<engine::Material> detail = viewer->DetailMaterial(viewer->ListedCloths());
    return {{"fps", viewer->fps()},
            {"autoRotate", viewer->m_auto_rotate},
            {"shadows", CustomLightManager::isShadowOpened()},
            {"targetFrameRate", engine::Screen::targetFrameRate()},
            {"modelYaw", viewer->m_model ? Json(viewer->m_model->eulerAngles().y) : Json(nullptr)},
            {"cameraYaw", viewer->m_camera ? Json(viewer->m_camera->node()->eulerAngles().y) : Json(nullptr)},
            {"hair", active(viewer->m_part_hair)},
            {"hairModels", hairs},
            {"hairIndex", viewer->hairSelectedIndex()},
            {"hairMaterialsIndex", viewer->hairMaterialsSelectedIndex()},
            {"garments", garments},
            {"detailScale", detail ? Json(detail->GetFloat("_DetailUVScale")) : Json(nullptr)},
            {"panelTriangles", engine::Gui::lastTriangleCount()},
            {"panelTexts", engine::Gui::lastTexts()},
            {"panelFont", engine::Gui::hasFont()}};
}

} // namespace Scenes
