/*
 * Gives a model viewer its camera handling and its on-screen panel. Start records the camera's
 * pose relative to the model and registers the panel's window. The panel's buttons and sliders
 * change member state or scene nodes directly, while held buttons only leave flags, which
 * LateUpdate turns into motion scaled by the frame time. Hair, cloth and material choices are
 * applied at once, and the section methods read the current state again at each draw, so that the
 * panel follows changes made elsewhere.
 */
#include "states/ViewController.h"

#include "content/assets/EBAMaterialArraySetuper.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/gui/Gui.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"
#include "render/CustomLightManager.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace {

using Direction = ViewController::EVCObserveMoveDirection;

constexpr const char* kFont = "Fonts/wqy-microhei.ttc";
constexpr float kButtonPixels = 24;
constexpr float kLabelPixels = 40;
/// Every character that the panel writes beyond ASCII.
constexpr const char* kLabels = "自动旋转左转右转近远上下左右关阴影开阴影显示特效替换头发贴图头眼睫眉发衣(开)(关)"
                                "选择衣服：矢量纹理缩放：";
constexpr float kRowGap = 20;
constexpr const char* kDetailScale = "_DetailUVScale";

/// Shared by every viewer. The package's font has no bold face.
const engine::Gui::Style kLabelStyle{kLabelPixels, Color32(255, 0, 0, 255), true};
const engine::Gui::Style kButtonStyle{kButtonPixels, Color32(255, 255, 255, 255), true};

// Keeps a font that is already set and only adds the panel's glyphs to it, in both text sizes. If
// the font cannot be loaded, it returns before any glyph is added, and Start still registers the
// window.
void UseFont() {
    if (!engine::Gui::hasFont()) {
        const std::optional<Bytes> font = engine::Resources::LoadBytes(kFont);
        if (!font) {
            Log::Warning("ViewController has no font for its labels ({})", kFont);
            return;
        }
        engine::Gui::SetFont(*font, kButtonPixels, kLabels);
    }
    engine::Gui::AddGlyphs(kButtonPixels, kLabels);
    engine::Gui::AddGlyphs(kLabelPixels, kLabels);
}

/// Puts a pair on the first two material slots, as many of them as the renderer has.
void PutMaterials(const Handle<engine::SkinnedMeshRenderer>& renderer, const Handle<engine::Material>& first,
                  const Handle<engine::Material>& second) {
    if (!renderer)
        return;
    // Works on a copy of the slot list and sets it back whole, so slots from the third on keep
    // their materials. A renderer with one slot takes only the first of the pair.
    std::vector<Handle<engine::Material>> slots = renderer->sharedMaterials();
    const std::array<Handle<engine::Material>, 2> pair{first, second};
    for (std::size_t slot = 0; slot < std::min(slots.size(), pair.size()); ++slot)
        slots[slot] = pair[slot];
    renderer->setSharedMaterials(std::move(slots));
}

} // namespace

// Averages the previous figure with the current rate, in whole frames: 30 with a frame of 0.03 s
// gives floor(33.3) = 33, then (30 + 33) >> 1 = 31. Frames of 0.001 s or less, and a NaN, keep the
// previous figure, which also avoids a division by zero.
int ViewController::SmoothFrameRate(int previous, float deltaTime) {
    if (!(deltaTime > 0.001f))
        return previous;
    return (previous + static_cast<int>(std::floor(1 / deltaTime))) >> 1;
}

// The slider runs in hundredths, so 25 reads as "0.25".
std::string ViewController::DetailScaleText(float sliderValue) {
    return fmt::format("{:.2f}", sliderValue / 100);
}

// Gives the camera's step in its own axes. Up, down, left and right are reversed, because the
// buttons name where the model should seem to go: for it to move left in the picture, the camera
// moves right. Forward and back are not reversed, since a camera that moves forward brings the
// model nearer. None gives a zero step.
Vec3 ViewController::ObserveDirection(EVCObserveMoveDirection direction) {
    switch (direction) {
    case Direction::EVCOMD_Up: return -engine::kUp;
    case Direction::EVCOMD_Down: return engine::kUp;
    case Direction::EVCOMD_Left: return engine::kRight;
    case Direction::EVCOMD_Right: return -engine::kRight;
    case Direction::EVCOMD_Foward: return engine::kForward;
    case Direction::EVCOMD_Back: return -engine::kForward;
    case Direction::EVCOMD_None: break;
    }
    return Vec3(0);
}

void ViewController::Start() {
    if (m_model && m_camera)
        TakeCameraRelativePose();
    engine::Screen::setTargetFrameRate(30);
    Log::Guard("ViewController.Start", UseFont);
    // The window's callback holds a handle and tests it before each draw, and a viewer that is
    // disabled draws no panel.
    const Handle<ViewController> self(this);
    engine::Gui::AddWindow(self, [self] {
        if (self && self->isActiveAndEnabled())
            self->DrawPanel();
    });
}

// Expresses the camera's pose in the model's space, so that LateUpdate can rebuild it as the
// model's position plus its rotation times the offset. With the model at the origin and turned by
// 180 degrees about the vertical, a camera at (0, 0, -3) gets the offset (0, 0, 3).
void ViewController::TakeCameraRelativePose() {
    const Handle<Node>& camera = m_camera->node();
    const Quat inverse = glm::inverse(m_model->rotation());
    m_camera_relative_pos = inverse * (camera->position() - m_model->position());
    m_camera_relative_rotate = inverse * camera->rotation();
}

// The order matters: the held observe move changes the offset first, then automatic turning and
// the camera's placement use it, and manual turning comes last. The frame rate is updated even
// when all movement is switched off.
void ViewController::LateUpdate() {
    const float dt = engine::Time::deltaTime();
    m_fps = SmoothFrameRate(m_fps, dt);
    if (!m_can_rotate_and_moving)
        return;
    if (m_observe_enabled) {
        const bool nearFar =
            m_observe_move_direction == Direction::EVCOMD_Foward || m_observe_move_direction == Direction::EVCOMD_Back;
        const float speed = nearFar ? m_observe_move_speed_fb : m_observe_move_speed_udlr;
        // The step is turned by the camera's relative rotation, because the offset is kept in the
        // model's space. At a speed of 2 and a frame of 0.03 s the camera moves by 0.06, and with
        // no button held by nothing.
        m_camera_relative_pos += m_camera_relative_rotate * ObserveDirection(m_observe_move_direction) * speed * dt;
    }
    if (m_model && m_camera) {
        const Handle<Node>& camera = m_camera->node();
        if (m_auto_rotate) {
            // The new turn is multiplied from the left, so the axis is fixed in the world and does
            // not tilt with the model.
            m_model->setRotation(engine::AngleAxis(m_rotate_speed * dt, m_rotate_axis) * m_model->rotation());
            if (m_camera_follow_model)
                camera->setRotation(m_model->rotation() * m_camera_relative_rotate);
        }
        // While the model turns by itself, the camera is placed only if it follows; otherwise it
        // stands still and the model spins before it. Without automatic turning it is placed every
        // frame, which is what makes the observe moves visible.
        if (m_auto_rotate ? m_camera_follow_model : true)
            camera->setPosition(m_model->position() + m_model->rotation() * m_camera_relative_pos);
    }
    if (m_drag_model) {
        // Left wins when both buttons are held.
        const float speed = m_drag_left ? m_drag_speed : m_drag_right ? -m_drag_speed : 0;
        m_drag_model->setRotation(engine::AngleAxis(speed * dt, m_rotate_axis) * m_drag_model->rotation());
        // The pose is taken again so that the camera stays where it is while the model is turned
        // by hand. With the old offset, the next frame would swing the camera round along with the
        // model.
        if (m_drag_model == m_model && m_camera && m_camera_follow_model)
            TakeCameraRelativePose();
    }
}

void ViewController::SetTurnHeld(bool left, bool right) {
    m_drag_left = left;
    m_drag_right = right;
}

void ViewController::SwitchTargetFrameRate() {
    // A rate below 1 stands for no limit, so any limited rate switches to -1, and an unlimited one
    // to 30.
    engine::Screen::setTargetFrameRate(engine::Screen::targetFrameRate() < 1 ? 30 : -1);
}

void ViewController::SwitchShadows() {
    CustomLightManager::setShadowOpendd(!CustomLightManager::isShadowOpened());
}

void ViewController::TogglePart(const Handle<Node>& part) {
    if (part)
        part->SetActive(!part->activeSelf());
}

// Safe to call at every draw: the current index and one out of range change nothing. A new hair
// starts with its own default materials, so the choice of a material pair is set back to -1 to
// match.
void ViewController::SelectHair(int index) {
    if (index == m_hair_selected_index || index < 0 || index >= static_cast<int>(m_hair_list.size()))
        return;
    if (m_hair_selected_index >= 0 && m_hair_selected_index < static_cast<int>(m_hair_list.size()))
        if (const Handle<Node>& old = m_hair_list[m_hair_selected_index].m_gameobject)
            old->SetActive(false);
    m_hair_selected_index = index;
    const HairOPData& hair = m_hair_list[index];
    if (hair.m_gameobject)
        hair.m_gameobject->SetActive(true);
    PutMaterials(hair.m_renderer, hair.m_default_material0, hair.m_default_material1);
    m_hair_materials_selected_index = -1;
}

void ViewController::SelectHairMaterials(int index) {
    if (index == m_hair_materials_selected_index || m_hair_selected_index < 0 ||
        m_hair_selected_index >= static_cast<int>(m_hair_list.size()))
        return;
    m_hair_materials_selected_index = index;
    const HairOPData& hair = m_hair_list[m_hair_selected_index];
    // Any index outside the list, such as the -1 at the slider's left end, puts the hair's default
    // pair back.
    if (index >= 0 && index < static_cast<int>(m_hair_materials_list.size()))
        PutMaterials(hair.m_renderer, m_hair_materials_list[index].m_material0,
                     m_hair_materials_list[index].m_material1);
    else
        PutMaterials(hair.m_renderer, hair.m_default_material0, hair.m_default_material1);
}

// Leaves out entries without a name, a node or a parent. The indices used by the cloth methods
// below count in this filtered list, not in the member list, so the same list must be passed to
// all of them within one draw.
std::vector<ViewController::ClothData> ViewController::ListedCloths() const {
    std::vector<ClothData> listed;
    for (const ClothData& cloth : m_colth_datas)
        if (!cloth.m_name.empty() && cloth.m_gameobject && cloth.m_gameobject->parent())
            listed.push_back(cloth);
    return listed;
}

// Reads the choice from the nodes themselves instead of storing it. The last active one wins, and
// -1 means that none is active. Each entry must have a node, as those from ListedCloths do.
int ViewController::SelectedCloth(const std::vector<ClothData>& listed) const {
    int selected = -1;
    for (int i = 0; i < static_cast<int>(listed.size()); ++i)
        if (listed[i].m_gameobject->activeSelf())
            selected = i;
    return selected;
}

// Shows one cloth and hides the rest of the list; an index that matches no entry hides them all.
void ViewController::SelectCloth(const std::vector<ClothData>& listed, int index) {
    for (int i = 0; i < static_cast<int>(listed.size()); ++i)
        if (listed[i].m_gameobject)
            listed[i].m_gameobject->SetActive(i == index);
}

// Takes the material of the first enabled renderer under the selected cloth. The result is null
// when no cloth is selected or no renderer is enabled, and the caller then leaves out the scale
// slider.
Handle<engine::Material> ViewController::DetailMaterial(const std::vector<ClothData>& listed) const {
    const int selected = SelectedCloth(listed);
    if (selected < 0)
        return nullptr;
    const auto meshes = listed[selected].m_gameobject->GetComponentsInChildren<engine::SkinnedMeshRenderer>();
    for (const Handle<engine::SkinnedMeshRenderer>& mesh : meshes)
        if (mesh->enabled())
            return mesh->sharedMaterial();
    return nullptr;
}

void ViewController::DrawPanel() {
    const float width = static_cast<float>(engine::Screen::width());
    // Sizes follow the screen's height: at 1200 pixels, w is 100 and h is 50.
    const float w = static_cast<float>(engine::Screen::height()) / 12, h = w / 2;
    engine::Gui::BeginPanel("ViewController");
    if (mShowFPS)
        DrawFrameRateRow(width / 6);
    if (m_can_rotate_and_moving)
        DrawTurningRow(w, h);
    engine::Gui::Space(kRowGap);
    DrawSettingsRow(w, h);
    if (m_hair_op)
        DrawHairSection(w, h);
    if (m_cloth_change_enabled)
        DrawClothSection(w, h);
    engine::Gui::EndPanel();
}

void ViewController::DrawFrameRateRow(float labelWidth) {
    const Vec2 size(labelWidth, static_cast<float>(engine::Screen::height()) / 24);
    engine::Gui::BeginRow();
    engine::Gui::Label(fmt::format("FPS:{}", m_fps), size, kLabelStyle);
    engine::Gui::Label(fmt::format("SC:{}", engine::Screen::vSyncCount()), size, kLabelStyle);
    // The engine has a single quality level.
    engine::Gui::Label("QL:0", size, kLabelStyle);
    engine::Gui::Label(fmt::format("TFR:{}", engine::Screen::targetFrameRate()), size, kLabelStyle);
    engine::Gui::EndRow();
}

void ViewController::DrawTurningRow(float w, float h) {
    using engine::Gui::RepeatButton;
    engine::Gui::BeginRow();
    if (engine::Gui::Button("自动旋转", Vec2(w, h), kButtonStyle))
        ToggleAutoRotate();
    const Vec2 square(h, h);
    const bool left = RepeatButton("左转", square, kButtonStyle);
    const bool right = RepeatButton("右转", square, kButtonStyle);
    // Passed on at every draw, also when neither is held, so that letting go of a button stops the
    // turn.
    SetTurnHeld(left, right);
    if (m_observe_enabled) {
        struct Move {
            const char* label;
            Direction direction;
        };
        static constexpr std::array<Move, 6> kMoves{{{"近", Direction::EVCOMD_Foward},
                                                     {"远", Direction::EVCOMD_Back},
                                                     {"上", Direction::EVCOMD_Up},
                                                     {"下", Direction::EVCOMD_Down},
                                                     {"左", Direction::EVCOMD_Left},
                                                     {"右", Direction::EVCOMD_Right}}};
        Direction held = Direction::EVCOMD_None;
        // The gap before every even index sets the moves apart in pairs: near and far, up and
        // down, left and right. If several are held, the last in the table counts.
        for (std::size_t i = 0; i < kMoves.size(); ++i) {
            if (i % 2 == 0)
                engine::Gui::Space(kRowGap);
            if (RepeatButton(kMoves[i].label, square, kButtonStyle))
                held = kMoves[i].direction;
        }
        SetObserveMove(held);
    }
    engine::Gui::EndRow();
}

void ViewController::DrawSettingsRow(float w, float h) {
    using engine::Gui::Button;
    // Wide enough for their labels in the button style.
    engine::Gui::BeginRow();
    if (Button(engine::Screen::targetFrameRate() < 1 ? "to FPS 30" : "to FPS Infinite", Vec2(2 * w, h), kButtonStyle))
        SwitchTargetFrameRate();
    if (Button(CustomLightManager::isShadowOpened() ? "关阴影" : "开阴影", Vec2(w, h), kButtonStyle))
        SwitchShadows();
    Button("显示特效", Vec2(w, h), kButtonStyle);
    if (Button("替换头发贴图", Vec2(1.5f * w, h), kButtonStyle) && m_material_setuper)
        m_material_setuper->doSetup();
    // The parts' buttons go on a row of their own, which a phone's width holds.
    engine::Gui::EndRow();
    engine::Gui::Space(kRowGap);
    engine::Gui::BeginRow();
    struct Part {
        const char* name;
        const Handle<Node>* node;
    };
    const std::array<Part, 6> parts{{{"头", &m_part_head},
                                     {"眼", &m_part_eye},
                                     {"睫", &m_part_eyelash},
                                     {"眉", &m_part_eyebrow},
                                     {"发", &m_part_hair},
                                     {"衣", &m_part_cloth}}};
    for (const Part& part : parts) {
        const Handle<Node> node = *part.node;
        // A part that is not assigned gets no button.
        if (!node)
            continue;
        const std::string label = fmt::format("{}{}", part.name, node->activeSelf() ? "(开)" : "(关)");
        // Wider than the square of the other small buttons, so that the state reads in full.
        if (Button(label, Vec2(w, h), kButtonStyle))
            TogglePart(node);
    }
    engine::Gui::EndRow();
}

void ViewController::DrawHairSection(float w, float h) {
    const Vec2 slider(3 * w, h);
    engine::Gui::Space(w / 4);
    const int hairs = static_cast<int>(m_hair_list.size());
    // The slider's position is rounded to the nearest index, so 1.6 selects hair 2. The range ends
    // at the last index, and an empty list draws no slider.
    if (hairs > 0)
        SelectHair(static_cast<int>(std::lround(engine::Gui::Slider("hair", static_cast<float>(m_hair_selected_index),
                                                                    0, static_cast<float>(hairs - 1), slider))));
    // Checked after the slider, which may just have changed the selected index.
    const bool validHair =
        m_hair_selected_index >= 0 && m_hair_selected_index < hairs && m_hair_list[m_hair_selected_index].m_gameobject;
    const int pairs = static_cast<int>(m_hair_materials_list.size());
    if (!validHair || pairs == 0)
        return;
    engine::Gui::Space(w / 4);
    // The range starts at -1, one step before the first pair, to offer the hair's own materials as
    // well.
    SelectHairMaterials(static_cast<int>(
        std::lround(engine::Gui::Slider("hairMaterials", static_cast<float>(m_hair_materials_selected_index), -1,
                                        static_cast<float>(pairs - 1), slider))));
}

void ViewController::DrawClothSection(float w, float h) {
    engine::Gui::Space(w / 4);
    const std::vector<ClothData> listed = ListedCloths();
    int selected = SelectedCloth(listed);
    // One listed cloth is kept on at all times: if none is active, the first is shown before the
    // grid is drawn.
    if (selected < 0 && !listed.empty()) {
        SelectCloth(listed, 0);
        selected = 0;
    }
    engine::Gui::Label("选择衣服：", Vec2(4 * w, h), kLabelStyle);
    std::vector<std::string> names;
    for (const ClothData& cloth : listed)
        names.push_back(cloth.m_name);
    constexpr int kPerRow = 7;
    // The cells share a width of 4 * w: three names get 4 * w / 3 each, while ten names wrap after
    // seven and get 4 * w / 7. The lower bound of 1 prevents a division by zero when no cloth is
    // listed.
    const int columns = std::max(1, std::min(kPerRow, static_cast<int>(names.size())));
    const int chosen = engine::Gui::SelectionGrid("cloths", selected, names, kPerRow,
                                                  Vec2(4 * w / static_cast<float>(columns), h), kButtonStyle);
    if (chosen != selected)
        SelectCloth(listed, chosen);
    const Handle<engine::Material> material = DetailMaterial(listed);
    if (!material)
        return;
    engine::Gui::Space(w / 4);
    engine::Gui::Label("矢量纹理缩放：", Vec2(4 * w, h), kLabelStyle);
    engine::Gui::BeginRow();
    engine::Gui::Space(w / 16);
    const float scale = material->GetFloat(kDetailScale);
    const float moved = engine::Gui::Slider("detail", scale, 0, 100, Vec2(3 * w, w));
    // Written only when the slider has moved, so that drawing the panel alone does not touch the
    // material.
    if (moved != scale)
        material->SetFloat(kDetailScale, moved);
    engine::Gui::Space(w / 16);
    engine::Gui::TextField(DetailScaleText(moved), Vec2(w, w / 4), kButtonStyle);
    engine::Gui::EndRow();
}
