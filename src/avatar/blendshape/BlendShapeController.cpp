/*
 * Draws texture overlays onto meshes according to their blend shape weights, and shows a panel
 * that starts, stops and pauses the animation. The controller loads a configuration of parts,
 * matches each part by name to skinned meshes in the scene, and gives every match a
 * BlendShapePart. In the late update each part turns the current weights into a list of textures
 * with whole percentages, and composites them over the original texture only when that list has
 * changed. The result goes into a render texture that takes the place of the material's main
 * texture until the part is uninitialised.
 */
#include "avatar/blendshape/BlendShapeController.h"

#include "avatar/blendshape/BlendShapeAnimator.h"
#include "core/JsonValueUtil.h"
#include "engine/animation/ShapeAnimationController.h"
#include "engine/assets/TextAsset.h"
#include "engine/base/Error.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/Gui.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"

#include <fmt/format.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

// The property that a part reads the original texture from, replaces with its render texture, and
// restores at the end.
constexpr const char* kMainTexture = "_MainTex";
constexpr const char* kPanelFont = "Fonts/wqy-microhei.ttc";
constexpr float kPanelFontPixels = 22;
constexpr float kPanelGap = 200;
// The font is loaded with the characters of kPanelLabels alone, so a changed label must have its
// characters added there too.
constexpr const char* kStartLabel = "想动先点我";
constexpr const char* kStopLabel = "停止";
constexpr const char* kPlayLabel = "播放";
constexpr const char* kResumeLabel = "继续";
constexpr const char* kPauseLabel = "暂停";
/// Every character the panel draws, so that the font holds no more.
constexpr const char* kPanelLabels = "想动先点我停止播放继续暂停";

// Gives a string element without its quotes and any other element as JSON text, so the number 12
// becomes "12".
std::string ElementText(const Json& element) {
    return element.is_string() ? element.get<std::string>() : element.dump();
}

} // namespace

// Starts from empty data, so after a failed load peekPartData finds no part rather than one from
// an earlier load.
bool BlendShapeConfig::loadConfig(const Handle<engine::TextAsset>& content) {
    m_config_data = BlendShapeConfigData{};
    if (!content) {
        Log::Error("BlendShapeConfig config file load faild");
        return false;
    }
    const std::string name = content->name();
    Log::Info("BlendShapeConfig config file({}) load begin", name);
    if (!parseConfigData(name, content->text()))
        return false;
    Log::Info("BlendShapeConfig config file({}) load end", name);
    return true;
}

bool BlendShapeConfig::parseConfigData(std::string_view /*name*/, std::string_view text) {
    const Json json = JsonValueUtil::Parse(text);
    if (!json.is_object()) {
        Log::Error("BlendShapeConfig config content was bad");
        return false;
    }
    const Json& files = JsonValueUtil::GetList(json, "PartFiles");
    if (!files.is_array()) {
        Log::Error("BlendShapeConfig config data(PartFiles) parse error");
        return false;
    }
    // The result of loadPart is ignored on purpose of the loop's flow: a part that cannot be read
    // is logged there, and the remaining parts still load.
    for (const Json& file : files)
        loadPart(ElementText(file));
    return true;
}

bool BlendShapeConfig::loadPart(const std::string& path) {
    Log::Info("BlendShapeConfig part file({}) load begin", path);
    const std::optional<std::string> text = engine::Resources::LoadText(path);
    if (!text) {
        Log::Error("BlendShapeConfig part file load faild");
        return false;
    }
    if (!parsePartData(path, *text))
        return false;
    Log::Info("BlendShapeConfig part file({}) load end", path);
    return true;
}

// Adds the part only after its name and both dictionaries have been accepted, so a refused file
// leaves no half-filled part behind. A single bad texture or frame entry is merely left out. It
// writes through m_config_data, which loadConfig must have set.
bool BlendShapeConfig::parsePartData(const std::string& /*path*/, std::string_view text) {
    const Json json = JsonValueUtil::Parse(text);
    if (!json.is_object()) {
        Log::Error("BlendShapeConfig part content was bad");
        return false;
    }
    BlendShapePartData part;
    part.m_name = JsonValueUtil::GetString(json, "Name");
    if (part.m_name.empty()) {
        Log::Error("BlendShapeConfig part data(Name) parse error");
        return false;
    }
    part.m_material_index = JsonValueUtil::GetInt(json, "MaterialIndex", 0);
    const Json& textures = JsonValueUtil::GetDictionary(json, "TextureDatas");
    if (!textures.is_object()) {
        Log::Error("BlendShapeConfig part data(TextureDatas) parse error");
        return false;
    }
    const Json& frames = JsonValueUtil::GetDictionary(json, "FrameDatas");
    if (!frames.is_object()) {
        Log::Error("BlendShapeConfig part data(FrameDatas) parse error");
        return false;
    }
    for (const auto& [key, value] : textures.items())
        parseTextureData(key, value, part);
    for (const auto& [key, value] : frames.items())
        parseFrameData(key, value, part);
    m_config_data->m_part_datas.push_back(std::move(part));
    return true;
}

// The entry's key becomes the texture's name, by which frames refer to it and the part's cache
// finds it. Without a rectangle the overlay covers the whole texture: origin 0, 0 and size 1, 1.
void BlendShapeConfig::parseTextureData(const std::string& key, const Json& value, BlendShapePartData& part) {
    if (!value.is_object()) {
        Log::Error("BlendShapeConfig texture content was bad");
        return;
    }
    BlendShapeTextureData data{.m_name = key, .m_texture_file = JsonValueUtil::GetString(value, "Texture")};
    if (data.m_texture_file.empty()) {
        Log::Error("BlendShapeConfig texture data(Texture) parse error");
        return;
    }
    data.m_originX = JsonValueUtil::GetFloat(value, "OriginX", 0);
    data.m_originY = JsonValueUtil::GetFloat(value, "OriginY", 0);
    data.m_width = JsonValueUtil::GetFloat(value, "Width", 1);
    data.m_height = JsonValueUtil::GetFloat(value, "Height", 1);
    part.m_texture_datas.insert_or_assign(key, std::move(data));
}

// Here the key is the name of a blend shape, and the list holds keys of TextureDatas. They are not
// checked against the textures here; makeTextureData skips those it cannot find.
void BlendShapeConfig::parseFrameData(const std::string& key, const Json& value, BlendShapePartData& part) {
    // An entry without a list of texture keys has nothing to bring in.
    const Json& names = value.is_object() ? JsonValueUtil::GetList(value, "Texture") : value;
    if (!value.is_object() || !names.is_array()) {
        Log::Error("BlendShapeConfig frame content was bad");
        return;
    }
    BlendShapeFrameData data{.m_name = key};
    for (const Json& name : names)
        data.m_texture_names.push_back(ElementText(name));
    part.m_frame_datas.insert_or_assign(key, std::move(data));
}

// The pointer leads into the configuration's own list and is valid only while that list is
// unchanged, which is why makeParts copies the data into the part. Among parts of the same name
// the first is found.
const BlendShapePartData* BlendShapeConfig::peekPartData(std::string_view part_name) const {
    if (!m_config_data)
        return nullptr;
    const auto& parts = m_config_data->m_part_datas;
    const auto found = std::ranges::find(parts, part_name, &BlendShapePartData::m_name);
    return found == parts.end() ? nullptr : &*found;
}

BlendShapePart::BlendShapePart(BlendShapePartData data) : m_data(std::move(data)) {}

BlendShapePart::~BlendShapePart() {
    uninitialize();
}

// The renderer must be stored before the material is prepared, since makeTargetMaterial takes the
// material from it. Clearing m_first_frame_finished makes the first update composite whatever the
// weights are.
void BlendShapePart::initialize(const Handle<engine::SkinnedMeshRenderer>& smr) {
    m_first_frame_finished = false;
    m_smr = smr;
    m_last_texture_datas.reserve(kListCapacity);
    m_cur_texture_datas.reserve(kListCapacity);
    prepareMaterialAndTexture();
    makeTextureCaches();
}

void BlendShapePart::prepareMaterialAndTexture() {
    const Handle<engine::Shader> shader = engine::Shader::Find(BlendShapeAnimator::kMakeTextureShaderName);
    if (shader)
        m_make_texture_material = engine::Create<engine::Material>(shader);
    makeTargetMaterial();
}

// Redirects the mesh's material to a render texture of the same size as its main texture. The
// original is kept, both as the source of each composite and to be put back later. When the
// material or its texture is missing nothing is replaced, and update then draws nothing.
void BlendShapePart::makeTargetMaterial() {
    if (!m_smr)
        return;
    const std::vector<Handle<engine::Material>>& materials = m_smr->sharedMaterials();
    if (materials.empty())
        return;
    // An index outside the list falls back to the first material: with 3 materials, index 5 or -1
    // selects slot 0.
    const int slot =
        m_data.m_material_index >= 0 && m_data.m_material_index < int(materials.size()) ? m_data.m_material_index : 0;
    m_target_material = materials[slot];
    if (!m_target_material)
        return;
    m_original_material_texture = m_target_material->GetTexture(kMainTexture);
    if (m_original_material_texture) {
        m_present_material_texture = engine::Create<engine::RenderTexture>(
            engine::RenderTextureDesc{.width = m_original_material_texture->width(),
                                      .height = m_original_material_texture->height(),
                                      .format = engine::TextureFormat::ARGB32});
        m_target_material->SetTexture(kMainTexture, m_present_material_texture);
    }
}

// Decodes the part's textures once, so that update only has to look them up by key. A file that is
// absent or cannot be decoded leaves an empty entry under its key, and the others still load.
void BlendShapePart::makeTextureCaches() {
    for (const auto& [key, texture] : m_data.m_texture_datas) {
        Owned<engine::Texture> loaded;
        if (const std::optional<Bytes> bytes = engine::Resources::LoadBytes(texture.m_texture_file)) {
            try {
                loaded.Reset(engine::Create<engine::Texture2D>(engine::DecodePng(*bytes)));
            } catch (const engine::Error& error) {
                Log::Error("BlendShapePart texture {} could not be read: {}", texture.m_texture_file, error.what());
            }
        }
        m_texture_caches.insert_or_assign(key, std::move(loaded));
    }
}

// Puts the original texture back only if the material still shows this part's render texture, so a
// texture set by other code in the meantime is kept. This has to come before the render texture is
// released. A second call finds the handles empty and changes nothing further.
void BlendShapePart::uninitialize() {
    // The material is the mesh's own and outlives the part: it gets its texture back.
    if (m_target_material && m_present_material_texture &&
        m_target_material->GetTexture(kMainTexture) == Handle<engine::Texture>(m_present_material_texture))
        m_target_material->SetTexture(kMainTexture, m_original_material_texture);
    m_present_material_texture.Reset();
    m_make_texture_material.Reset();
    m_texture_caches.clear();
    m_target_material = {};
    m_original_material_texture = {};
    m_last_texture_datas.clear();
    m_cur_texture_datas.clear();
    m_first_frame_finished = false;
    m_smr = {};
}

void BlendShapePart::addFrameTextureData(float weight, const BlendShapeTextureData& data) {
    // Weights are percentages, rounded to the nearest whole one and limited to 0 to 100: 37.4
    // gives 37 and 37.5 gives 38. A change that rounds to the same number therefore causes no new
    // composite.
    const int q = int(std::clamp(std::floor(weight + 0.5f), 0.0f, 100.0f));
    if (q < kMinPercent)
        return;
    FrameTextureData pair{q, data};
    // Two shapes that bring in the same texture at the same percentage take up one layer; at
    // different percentages they take two.
    if (std::ranges::find(m_cur_texture_datas, pair) == m_cur_texture_datas.end())
        m_cur_texture_datas.push_back(std::move(pair));
}

// Lists the textures of the present weights, following the order of the mesh's shapes and then of
// each frame's keys; this order also decides the layers. The caller must have checked that the
// renderer and its mesh exist.
void BlendShapePart::makeTextureData() {
    m_cur_texture_datas.clear();
    const Handle<engine::Mesh>& mesh = m_smr->sharedMesh();
    const auto& shapes = mesh->blendShapes();
    for (int index = 0; index < int(shapes.size()); ++index) {
        const auto frame = m_data.m_frame_datas.find(shapes[index].name);
        if (frame == m_data.m_frame_datas.end())
            continue;
        const float w = m_smr->GetBlendShapeWeight(index);
        for (const std::string& key : frame->second.m_texture_names) {
            const auto texture = m_data.m_texture_datas.find(key);
            if (texture != m_data.m_texture_datas.end())
                addFrameTextureData(w, texture->second);
        }
    }
}

// Until the first composite is done the answer is true even if both lists are empty, because the
// render texture has not yet received the original image.
bool BlendShapePart::isFrameTextureDataChanged() const {
    return !m_first_frame_finished || m_cur_texture_datas != m_last_texture_datas;
}

// Swapping keeps the storage of both lists in use; the old entries that land in the current list
// are cleared by the next makeTextureData.
void BlendShapePart::exchangeFrameTextureData() {
    std::swap(m_last_texture_datas, m_cur_texture_datas);
    m_first_frame_finished = true;
}

void BlendShapePart::update() {
    if (!m_smr || !m_smr->sharedMesh())
        return;
    makeTextureData();
    if (!isFrameTextureDataChanged())
        return;
    // Leaving here does not exchange the lists, so a first composite that could not be drawn is
    // tried again in the next frame.
    if (!m_target_material || !m_original_material_texture || !m_present_material_texture || !m_make_texture_material)
        return;
    engine::Material& material = *m_make_texture_material;
    material.SetTexture("_OriginalTexture", m_original_material_texture);
    int i = 0;
    for (const FrameTextureData& pair : m_cur_texture_datas) {
        // The compositing shader has 14 layers; further frames cannot be drawn.
        if (i >= kMaxLayers)
            break;
        const auto cached = m_texture_caches.find(pair.m_texture_data.m_name);
        // The layer number does not advance for a skipped texture, so the used layers stay
        // consecutive.
        if (cached == m_texture_caches.end())
            continue;
        const BlendShapeTextureData& data = pair.m_texture_data;
        // The shader takes the weight as a fraction, so 37 percent becomes 0.37.
        SetTextureLayer(material, i, cached->second, 1,
                        Vec4(data.m_originX, data.m_originY, data.m_width, data.m_height),
                        std::clamp(float(pair.m_weight) / 100, 0.0f, 1.0f));
        ++i;
    }
    // The material keeps its values between composites, so layers left over from a longer list
    // must be switched off: with 3 textures, layers 3 to 13 are marked unused.
    for (; i < kMaxLayers; ++i)
        SetTextureLayer(material, i, {}, 0, Vec4(0, 0, 1, 1), 0);
    // Each composite starts from the original texture, not from the previous result, so overlays
    // do not build up over time.
    engine::Graphics::Blit(m_original_material_texture, m_present_material_texture, m_make_texture_material, 0);
    ++m_composite_count;
    exchangeFrameTextureData();
}

// The configuration is built aside and adopted only when it has loaded, so a failure leaves the
// controller as it was and the panel keeps offering the start button. The parts need m_config, and
// m_ready comes last because it lets LateUpdate and the panel use them.
void BlendShapeController::initialize() {
    auto config = std::make_unique<BlendShapeConfig>();
    if (!config->loadConfig(m_config_content))
        return;
    m_config = std::move(config);
    makeParts();
    switchAction(EBSCActionType::EBSCAT_Idle);
    m_ready = true;
}

void BlendShapeController::makeParts() {
    // The old parts must go before new ones are made: their destructors restore the original
    // textures, which the new parts would otherwise read as the old render textures.
    m_parts.clear();
    if (!m_config)
        return;
    for (const Handle<Node>& root : Node::roots())
        for (const Handle<engine::SkinnedMeshRenderer>& mesh :
             root->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) {
            // A part belongs to a mesh whose node bears its name. Several such nodes each get
            // their own part, and meshes without an entry are left alone.
            const BlendShapePartData* data = m_config->peekPartData(mesh->node()->name());
            if (!data)
                continue;
            auto part = std::make_unique<BlendShapePart>(*data);
            part->initialize(mesh);
            m_parts.push_back(std::move(part));
        }
}

// Every switch also ends a pause; otherwise stopping while paused would leave the animator at
// speed 0, unable to move to the new action.
void BlendShapeController::switchAction(EBSCActionType action_type) {
    m_cur_action = action_type;
    if (m_animator)
        m_animator->SetInteger(kActionParameter, int(action_type));
    switchPauseState(false);
}

// Pausing sets the animator's speed to 0 and leaves its action parameter alone, so resuming
// continues the same action. The state is recorded even without an animator, as the panel picks
// its label from it.
void BlendShapeController::switchPauseState(bool toPause) {
    m_pause_state = toPause;
    if (m_animator)
        m_animator->speed = toPause ? 0 : 1;
}

// Returns the animator to idle at normal speed and destroys the parts, which gives the materials
// their textures back. The panel then shows the start button again.
void BlendShapeController::uninitialize() {
    m_ready = false;
    switchAction(EBSCActionType::EBSCAT_Idle);
    m_parts.clear();
    m_config.reset();
}

void BlendShapeController::LateUpdate() {
    if (!m_ready)
        return;
    for (const auto& part : m_parts)
        part->update();
}

void BlendShapeController::Start() {
    // A font that is already set is kept and only gains the panel's characters; otherwise the
    // panel brings its own. If that cannot be loaded, a warning is logged and the window is still
    // added.
    if (!engine::Gui::hasFont()) {
        if (const std::optional<Bytes> font = engine::Resources::LoadBytes(kPanelFont))
            engine::Gui::SetFont(*font, kPanelFontPixels, kPanelLabels);
        else
            Log::Warning("BlendShapeController has no font for its panel ({})", kPanelFont);
    } else {
        engine::Gui::AddGlyphs(kPanelFontPixels, kPanelLabels);
    }
    // The callback holds a handle and tests it before each drawing, so it does not rely on the
    // controller still existing.
    const Handle<BlendShapeController> self(this);
    engine::Gui::AddWindow(self, [self] {
        if (self)
            self->DrawPanel();
    });
}

void BlendShapeController::DrawPanel() {
    const ImVec2 screen(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
    // Buttons scale with the screen: at 1920 by 1080 they measure 320 by 90 pixels.
    const ImVec2 button(screen.x / 6, screen.y / 12);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(screen);
    ImGui::Begin("BlendShapeController", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::Dummy(ImVec2(0, kPanelGap));
    if (!m_ready) {
        if (ImGui::Button(kStartLabel, button))
            initialize();
    } else {
        // Taken before the buttons run, so both are laid out for the same state within one frame;
        // a click on the first changes the layout from the next frame on.
        const bool acting = m_cur_action == EBSCActionType::EBSCAT_Action;
        if (ImGui::Button(acting ? kStopLabel : kPlayLabel, button))
            switchAction(acting ? EBSCActionType::EBSCAT_Idle : EBSCActionType::EBSCAT_Action);
        if (acting && ImGui::Button(m_pause_state ? kResumeLabel : kPauseLabel, button))
            switchPauseState(!m_pause_state);
    }
    ImGui::End();
}
