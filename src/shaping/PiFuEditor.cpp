/*
 * Binds the native skin editor to a head and a body render target and keeps track of who must
 * destroy them. Initialize settles that through one flag, KeepTargets can hand the targets over
 * later, and Destroy acts on it. The native handle is made in the constructor and is always the
 * editor's own.
 */
#include "shaping/PiFuEditor.h"

#include "document/AvatarData.h"
#include "engine/graphics/RenderTexture.h"
#include "tessil/api/shaping.h"

namespace AModules {

namespace {

constexpr int kOwnTargetSize = 1024;

// The native side takes 0 for no texture, which is how an absent skin mask reaches it.
engine::NativeTexture NativeOf(const Handle<engine::Texture>& texture) {
    return texture ? texture->nativeTexture() : 0;
}

} // namespace

PiFuEditor::PiFuEditor() : _NativeHandle(AModules_PiFuEditor_New()) {
    if (!_NativeHandle)
        throw engine::OutOfMemoryError("PiFuEditor.New");
}

PiFuEditor::~PiFuEditor() {
    Destroy();
}

bool PiFuEditor::Initialize(Handle<engine::RenderTexture>& headRT, Handle<engine::RenderTexture>& bodyRT,
                            const AvatarData& avatarData, const Handle<engine::Texture>& bodySkinMaskTex) {
    if (headRT && bodyRT) {
        _IsExternalHeadAndBodyRT = true;
        _HeadRT = headRT;
        _BodyRT = bodyRT;
    } else if (headRT || bodyRT) {
        throw engine::InvalidOperationError("PiFuEditor wrong.");
    } else {
        const engine::RenderTextureDesc desc{.width = kOwnTargetSize, .height = kOwnTargetSize};
        _HeadRT = engine::Create<engine::RenderTexture>(desc);
        _BodyRT = engine::Create<engine::RenderTexture>(desc);
        // If only one target could be made, both stay in the members, where Destroy finds them;
        // the caller's handles are still empty.
        if (!_HeadRT->IsCreated() || !_BodyRT->IsCreated())
            return false;
        // Handed back before the native call, so when that call is refused the caller already
        // holds targets that the editor still owns and will destroy.
        headRT = _HeadRT;
        bodyRT = _BodyRT;
    }
    const TessilSkinEditorTargets targets = AModules_PiFuEditor_Initialize(
        _NativeHandle, avatarData.nativeHandle(), NativeOf(_HeadRT), NativeOf(_BodyRT), NativeOf(bodySkinMaskTex));
    return targets.headTex != 0;
}

void PiFuEditor::ProcessRT(float bilateralFilterValue, float softGlowValue) {
    // A name that the engine has freed may already stand for another texture, which the native side cannot tell.
    if (_NativeHandle && _HeadRT && _BodyRT)
        AModules_PiFuEditor_ProcessRT(_NativeHandle, bilateralFilterValue, softGlowValue);
}

void PiFuEditor::Destroy() {
    // The handle is emptied as it is passed on, so the destructor can follow an explicit Destroy
    // without ending the native editor twice.
    if (_NativeHandle)
        AModules_PiFuEditor_Destroy(std::exchange(_NativeHandle, nullptr));
    if (!_IsExternalHeadAndBodyRT) {
        engine::Destroy(std::exchange(_HeadRT, {}));
        engine::Destroy(std::exchange(_BodyRT, {}));
    }
}

// Works by making the targets count as external, so it must come before Destroy. Processing goes
// on drawing into them.
void PiFuEditor::KeepTargets() {
    _IsExternalHeadAndBodyRT = true;
}

} // namespace AModules
