/*
 * Runs a skin editor over the main avatar's head and body textures while the panel is entered.
 * Enter makes the editor once, SetSkinParam redraws through it and puts the targets on the
 * avatar's materials, and Exit settles who owns those targets before it destroys the editor. The
 * document seen at creation is remembered, so that the result is not put on an avatar with another
 * one.
 */
#include "states/SkinState.h"

#include "avatar/AvatarEx.h"
#include "avatar/parts/AvatarPart.h"
#include "document/AvatarData.h"
#include "engine/graphics/RenderTexture.h"
#include "shaping/PiFuEditor.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/ECAvatarManager.h"

#include <cmath>

namespace SdkApp {

namespace {

/// Smaller changes of a slider are not worth a redraw.
constexpr float kMinChange = 0.002f;

Handle<engine::RenderTexture> RenderTextureOf(AvatarData& document, AvatarData::TextureIndex index) {
    return document.GetTexture(index).As<engine::RenderTexture>();
}

} // namespace

SkinState::SkinState() = default;
SkinState::~SkinState() = default;

// The pointer alone does not tell whether the editor can still draw, so its native handle is asked
// as well.
bool SkinState::hasLiveEditor() const {
    return _SkinEditor && _SkinEditor->nativeHandle();
}

void SkinState::Enter(ResultCallback showCallback) {
    const int result = _SkinEditor || MakeSkinEditor() ? 0 : -1;
    if (showCallback)
        showCallback(result);
}

bool SkinState::MakeSkinEditor() {
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    const Ref<AvatarData> document = avatar ? avatar->avatarData() : nullptr;
    if (!document)
        return false;

    auto editor = std::make_unique<AModules::PiFuEditor>();
    Handle<engine::RenderTexture> head = RenderTextureOf(*document, AvatarData::TextureIndex::HeadCurrentTex);
    Handle<engine::RenderTexture> body = RenderTextureOf(*document, AvatarData::TextureIndex::BodyCurrentTex);
    // A texture that came stored is no target; the editor then draws both into targets of its own.
    if (!head || !body)
        head = body = nullptr;
    const Ref<AvatarClothesSuitInstance>& suit = document->clothesSuitInstance();
    if (!editor->Initialize(head, body, *document, suit ? suit->bodySkinMaskTex() : nullptr))
        return false;

    // Members are set only after Initialize has succeeded, so a failed attempt leaves them as they
    // were.
    _SkinEditor = std::move(editor);
    _NativeHeadTex = head;
    _NativeBodyTex = body;
    m_document = ABase::Shared(document.get());
    return true;
}

void SkinState::Exit() {
    if (!_SkinEditor)
        return;
    // Must come before Destroy, which would otherwise take targets that the avatar's materials
    // still show.
    LeaveShownTargetsToAvatar();
    _SkinEditor->Destroy();
}

void SkinState::SetSkinParam(float dermabrasionVal, float whitenVal) {
    if (!hasLiveEditor())
        return;
    // A skipped call leaves the last values alone, so small steps add up: from 0.5, a move to
    // 0.5015 is ignored, but a further one to 0.503 is drawn. Both values start at 0, so a first
    // call with two zeros draws nothing.
    if (std::abs(dermabrasionVal - _LastBilateralFilterValue) <= kMinChange &&
        std::abs(whitenVal - _LastWhiteningValue) <= kMinChange)
        return;
    _SkinEditor->ProcessRT(dermabrasionVal, whitenVal);
    _LastBilateralFilterValue = dermabrasionVal;
    _LastWhiteningValue = whitenVal;

    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    if (!avatar || !_NativeHeadTex || !_NativeBodyTex || avatar->avatarData().get() != m_document.lock().get())
        return;
    avatar->SetMaterialFaceTexture(_NativeHeadTex);
    avatar->SetMaterialBodyTexture(_NativeBodyTex);
}

/// Targets that the editor made die with it, unless the avatar still shows them: then the part whose material shows
/// one destroys it with that material, at the avatar's next build.
void SkinState::LeaveShownTargetsToAvatar() {
    if (_SkinEditor->hasExternalTargets())
        return;
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    if (!avatar)
        return;
    const bool headShown = _NativeHeadTex && avatar->GetMaterialFaceTexture() == _NativeHeadTex;
    const bool bodyShown = _NativeBodyTex && avatar->GetMaterialBodyTexture() == _NativeBodyTex;
    if (!headShown && !bodyShown)
        return;

    // From here on the editor no longer disposes of the two targets, so each must either go to a
    // part or be destroyed below, including one that is shown but whose part is not found.
    _SkinEditor->KeepTargets();
    const auto leave = [&](const Handle<engine::RenderTexture>& target, bool shown, AvatarPartType partType) {
        const std::shared_ptr<AvatarPart> part = shown ? avatar->GetAvatarPart(partType) : nullptr;
        if (part)
            part->AddManagedObject(target);
        else
            engine::Destroy(target);
    };
    leave(_NativeHeadTex, headShown, AvatarPartType::Head);
    leave(_NativeBodyTex, bodyShown, AvatarPartType::BodySkin);
}

} // namespace SdkApp
