#pragma once

#include "core/Types.h"
#include "tessil/api/core.h"

class AvatarData;

namespace engine {
class RenderTexture;
class Texture;
} // namespace engine

namespace AModules {

/// The native skin editor: draws an avatar document's head and body skin, smoothed and whitened, into a head and a
/// body target. Created, initialised, processed any number of times, destroyed; never used again after that.
/// Main thread only.
class PiFuEditor {
public:
    /// Throws OutOfMemoryError when the native editor cannot be made.
    PiFuEditor();
    PiFuEditor(const PiFuEditor&) = delete;
    PiFuEditor& operator=(const PiFuEditor&) = delete;
    ~PiFuEditor();

    /// Draws into the caller's two targets, or, when neither is given, into two of its own, 1024 pixels square, which
    /// it hands back through the arguments and destroys with itself. False when those cannot be made, or the native
    /// editor refuses them. Throws InvalidOperationError when only one target is given. `bodySkinMaskTex` may be none;
    /// otherwise its alpha, which hides the skin under the clothes, goes into the body target.
    bool Initialize(Handle<engine::RenderTexture>& headRT, Handle<engine::RenderTexture>& bodyRT,
                    const AvatarData& avatarData, const Handle<engine::Texture>& bodySkinMaskTex);
    /// Both strengths from 0 to 1. Does nothing once either target has been destroyed.
    void ProcessRT(float bilateralFilterValue, float softGlowValue);
    /// Ends the native editor, and destroys the targets that it made unless they were kept.
    void Destroy();
    /// Leaves the targets that the editor made to the caller, who must destroy them.
    void KeepTargets();

    TessilHandle nativeHandle() const { return _NativeHandle; }
    /// Whether the caller supplied the targets, or has kept them.
    bool hasExternalTargets() const { return _IsExternalHeadAndBodyRT; }

private:
    bool _IsExternalHeadAndBodyRT = false;
    Handle<engine::RenderTexture> _HeadRT;
    Handle<engine::RenderTexture> _BodyRT;
    TessilHandle _NativeHandle = nullptr;
};

} // namespace AModules
