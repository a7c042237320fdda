#pragma once

#include "core/Types.h"
#include "states/CosmetState.h"

class AvatarData;

namespace AModules {
class PiFuEditor;
}
namespace engine {
class RenderTexture;
}

namespace SdkApp {

/// The skin panel: smooths and whitens the main avatar's skin through a skin editor that lives while the panel is
/// entered. It takes nothing on.
class SkinState final : public CosmetSubState {
public:
    SkinState();
    ~SkinState() override;

    /// Makes the skin editor, and reports 0, or -1 when there is no main avatar's document or the editor cannot work.
    void Enter(ResultCallback showCallback) override;
    /// Destroys the skin editor. Targets that it made stay with the avatar's materials while those show them.
    void Exit() override;

    /// Draws the head and body skin anew and shows them on the main avatar, unless both values lie within 0.002 of
    /// the last ones. Does nothing without a live editor.
    void SetSkinParam(float dermabrasionVal, float whitenVal);

    bool hasLiveEditor() const;

private:
    bool MakeSkinEditor();
    void LeaveShownTargetsToAvatar();

    std::unique_ptr<AModules::PiFuEditor> _SkinEditor;
    float _LastBilateralFilterValue = 0;
    float _LastWhiteningValue = 0;
    Handle<engine::RenderTexture> _NativeHeadTex;
    Handle<engine::RenderTexture> _NativeBodyTex;
    /// The document that the editor draws; only compared.
    std::weak_ptr<const AvatarData> m_document;
};

} // namespace SdkApp
