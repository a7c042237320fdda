#pragma once

#include "core/Types.h"
#include "engine/graphics/Camera.h"
#include "engine/scene/Component.h"

#include <string>
#include <vector>

class EBAMaterialArraySetuper;

namespace engine {
class Material;
class SkinnedMeshRenderer;
} // namespace engine

/// Inspects a model in a test scene: turns it by itself or while a button is held, moves the camera around it, shows
/// the frame rate, switches its parts and the shadows on and off, swaps hair models and hair materials, picks one
/// garment and scales that garment's detail texture, all from on-screen panels. Nothing in the module makes one; the
/// scene gives it its objects, which it holds by handle, so that what a rebuild destroys is left out.
class ViewController final : public engine::Component {
public:
    enum class EVCObserveMoveDirection {
        EVCOMD_None = 0,
        EVCOMD_Up = 1,
        EVCOMD_Down = 2,
        EVCOMD_Left = 3,
        EVCOMD_Right = 4,
        EVCOMD_Foward = 5,
        EVCOMD_Back = 6,
    };

    struct HairOPData {
        Handle<Node> m_gameobject;
        Handle<engine::SkinnedMeshRenderer> m_renderer;
        Handle<engine::Material> m_default_material0;
        Handle<engine::Material> m_default_material1;
    };

    struct HairMaterials {
        Handle<engine::Material> m_material0;
        Handle<engine::Material> m_material1;
    };

    struct ClothData {
        std::string m_name;
        Handle<Node> m_gameobject;
    };

    bool mShowFPS = false;
    bool m_can_rotate_and_moving = true;
    bool m_auto_rotate = true;
    /// Degrees a second.
    float m_rotate_speed = 60;
    bool m_camera_follow_model = true;
    /// Degrees a second.
    float m_drag_speed = 60;
    Handle<engine::Camera> m_camera;
    Handle<Node> m_model;
    Handle<Node> m_drag_model;
    bool m_observe_enabled = true;
    float m_observe_move_speed_udlr = 1;
    float m_observe_move_speed_fb = 1;
    Handle<Node> m_part_head, m_part_eye, m_part_eyelash, m_part_eyebrow, m_part_hair, m_part_cloth;
    Handle<EBAMaterialArraySetuper> m_material_setuper;
    bool m_hair_op = false;
    std::vector<HairOPData> m_hair_list;
    std::vector<HairMaterials> m_hair_materials_list;
    bool m_cloth_change_enabled = false;
    std::vector<ClothData> m_colth_datas;

    int fps() const { return m_fps; }
    int hairSelectedIndex() const { return m_hair_selected_index; }
    int hairMaterialsSelectedIndex() const { return m_hair_materials_selected_index; }

    /// The smoothing of the frame-rate row, in integers: the mean of the last value and this frame's whole rate.
    static int SmoothFrameRate(int previous, float deltaTime);
    /// What the detail field reads for a slider value.
    static std::string DetailScaleText(float sliderValue);
    /// The camera's motion in its own frame, and which speed it moves at.
    static Vec3 ObserveDirection(EVCObserveMoveDirection direction);

    /// The on-screen controls' work, which the panel calls and a test can call without pressing.
    void ToggleAutoRotate() { m_auto_rotate = !m_auto_rotate; }
    void SetTurnHeld(bool left, bool right);
    void SetObserveMove(EVCObserveMoveDirection direction) { m_observe_move_direction = direction; }
    static void SwitchTargetFrameRate();
    static void SwitchShadows();
    static void TogglePart(const Handle<Node>& part);
    void SelectHair(int index);
    void SelectHairMaterials(int index);
    /// The garments listed and the one chosen, -1 for none; with none active, the first is activated.
    std::vector<ClothData> ListedCloths() const;
    int SelectedCloth(const std::vector<ClothData>& listed) const;
    void SelectCloth(const std::vector<ClothData>& listed, int index);
    /// The material whose detail scale the slider sets: the chosen garment's first active skinned mesh's.
    Handle<engine::Material> DetailMaterial(const std::vector<ClothData>& listed) const;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void TakeCameraRelativePose();
    void DrawPanel();
    void DrawFrameRateRow(float rowHeight);
    void DrawTurningRow(float w, float h);
    void DrawSettingsRow(float w, float h);
    void DrawHairSection(float w, float h);
    void DrawClothSection(float w, float h);

    Vec3 m_rotate_axis{0, 1, 0};
    Vec3 m_camera_relative_pos{0};
    Quat m_camera_relative_rotate{1, 0, 0, 0};
    bool m_drag_left = false;
    bool m_drag_right = false;
    int m_fps = 0;
    EVCObserveMoveDirection m_observe_move_direction = EVCObserveMoveDirection::EVCOMD_None;
    int m_hair_selected_index = 0;
    int m_hair_materials_selected_index = -1;
};
