#pragma once

#include "core/Json.h"
#include "core/Types.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Material;
class RenderTexture;
class ShapeAnimationController;
class SkinnedMeshRenderer;
class TextAsset;
class Texture;
} // namespace engine

/// A texture frame: a packaged texture and the rectangle of the colour texture, in uv space, that it covers.
struct BlendShapeTextureData {
    std::string m_name;
    std::string m_texture_file;
    float m_originX = 0;
    float m_originY = 0;
    float m_width = 1;
    float m_height = 1;

    bool operator==(const BlendShapeTextureData&) const = default;
};

/// The texture keys that a blend shape brings in.
struct BlendShapeFrameData {
    std::string m_name;
    std::vector<std::string> m_texture_names;
};

/// One part: the scene object whose skinned mesh carries the shapes, the material slot and the frames.
struct BlendShapePartData {
    std::string m_name;
    std::int32_t m_material_index = 0;
    std::map<std::string, BlendShapeTextureData, std::less<>> m_texture_datas;
    std::map<std::string, BlendShapeFrameData, std::less<>> m_frame_datas;
};

struct BlendShapeConfigData {
    std::vector<BlendShapePartData> m_part_datas;
};

/// Reads a configuration that lists part files (packaged text resources), each naming a part, its texture frames and
/// which frames belong to which blend shape. Every failure is logged; a bad part or entry is skipped.
class BlendShapeConfig {
public:
    /// False when the configuration itself cannot be read; the parts that could be read are kept.
    bool loadConfig(const Handle<engine::TextAsset>& content);
    /// The first part of that name, or null.
    const BlendShapePartData* peekPartData(std::string_view part_name) const;

    const std::optional<BlendShapeConfigData>& configData() const { return m_config_data; }

private:
    bool parseConfigData(std::string_view name, std::string_view text);
    bool loadPart(const std::string& path);
    bool parsePartData(const std::string& path, std::string_view text);
    void parseTextureData(const std::string& key, const Json& value, BlendShapePartData& part);
    void parseFrameData(const std::string& key, const Json& value, BlendShapePartData& part);

    std::optional<BlendShapeConfigData> m_config_data;
};

enum class EBSCActionType : std::int32_t { EBSCAT_Idle = 0, EBSCAT_Action = 1 };

/// Composites a part's texture frames onto the colour texture of its mesh's material, by the weights of the mesh's
/// blend shapes, whenever they change. The material is the mesh's own; the part puts the material's texture back
/// when it goes.
class BlendShapePart {
public:
    static constexpr int kListCapacity = 128;
    static constexpr int kMaxLayers = 14;
    static constexpr int kMinPercent = 6;

    struct FrameTextureData {
        std::int32_t m_weight = 0;
        BlendShapeTextureData m_texture_data;

        bool operator==(const FrameTextureData&) const = default;
    };

    explicit BlendShapePart(BlendShapePartData data);
    ~BlendShapePart();
    BlendShapePart(const BlendShapePart&) = delete;
    BlendShapePart& operator=(const BlendShapePart&) = delete;

    void initialize(const Handle<engine::SkinnedMeshRenderer>& smr);
    void update();
    /// Puts the material's own texture back and releases the target, the compositing material and the textures.
    void uninitialize();

    const BlendShapePartData& data() const { return m_data; }
    const Handle<engine::SkinnedMeshRenderer>& mesh() const { return m_smr; }
    const Handle<engine::Material>& targetMaterial() const { return m_target_material; }
    const Handle<engine::Texture>& originalTexture() const { return m_original_material_texture; }
    const Handle<engine::RenderTexture>& presentTexture() const { return m_present_material_texture; }
    /// The pairs of the last composite.
    const std::vector<FrameTextureData>& lastFrameTextures() const { return m_last_texture_datas; }
    /// How many composites were drawn.
    int compositeCount() const { return m_composite_count; }

private:
    void prepareMaterialAndTexture();
    void makeTextureCaches();
    void makeTextureData();
    void addFrameTextureData(float weight, const BlendShapeTextureData& data);
    bool isFrameTextureDataChanged() const;
    void makeTargetMaterial();
    void exchangeFrameTextureData();

    BlendShapePartData m_data;
    Handle<engine::SkinnedMeshRenderer> m_smr;
    bool m_first_frame_finished = false;
    std::vector<FrameTextureData> m_last_texture_datas;
    std::vector<FrameTextureData> m_cur_texture_datas;
    Handle<engine::Material> m_target_material;
    Handle<engine::Texture> m_original_material_texture;
    Owned<engine::RenderTexture> m_present_material_texture;
    Owned<engine::Material> m_make_texture_material;
    std::map<std::string, Owned<engine::Texture>, std::less<>> m_texture_caches;
    int m_composite_count = 0;
};

/// Adds configured texture frames to the meshes of a model whose blend shapes the engine's animation controller
/// plays, and starts, plays and pauses that controller from a small debug panel. A scene places it.
class BlendShapeController : public engine::Component {
public:
    static constexpr const char* kActionParameter = "toAction";

    /// Loads the configuration; on success makes the parts, switches to idle and becomes ready.
    void initialize();
    void makeParts();
    void switchAction(EBSCActionType action_type);
    void switchPauseState(bool toPause);
    void uninitialize();

    /// The panel's buttons, for the immediate-mode pass of the frame.
    void DrawPanel();

    bool ready() const { return m_ready; }
    EBSCActionType action() const { return m_cur_action; }
    bool paused() const { return m_pause_state; }
    const std::vector<std::unique_ptr<BlendShapePart>>& parts() const { return m_parts; }
    const BlendShapeConfig* config() const { return m_config.get(); }

    Handle<engine::TextAsset> m_config_content;
    Handle<engine::ShapeAnimationController> m_animator;

private:
    /// Shows the panel, with the packaged font when no font is set yet.
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override { uninitialize(); }

    std::unique_ptr<BlendShapeConfig> m_config;
    EBSCActionType m_cur_action = EBSCActionType::EBSCAT_Idle;
    bool m_pause_state = false;
    bool m_ready = false;
    std::vector<std::unique_ptr<BlendShapePart>> m_parts;
};
