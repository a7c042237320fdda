#pragma once

#include "core/Types.h"

#include <array>

namespace engine {
class RenderTexture;
}

/// While enabled, keeps a copy of each eye's last scene picture, and gives it back while the scene is paused.
class LastFrameSceneRT {
public:
    static LastFrameSceneRT& instance() { return Global<LastFrameSceneRT>(); }

    /// Once it is switched off the scene moves on, so what it holds is no longer given back.
    void setEnabled(bool enabled);
    bool pauseSceneRender() const { return _PauseSceneRender; }
    void setPauseSceneRender(bool pause) { _PauseSceneRender = pause; }
    /// The left or only view; none until a frame was stored.
    Handle<engine::RenderTexture> rt() const { return _RTs[0]; }

    /// Stores `picture`, or while paused overwrites it with the stored one. A slot that holds no frame of its size and
    /// format stores even while paused.
    void StoreOrBackRT(const Handle<engine::RenderTexture>& picture, bool isLeftView);
    /// The stored frame with the main interface drawn over it, or without `accumScene` the interface over its own
    /// background. Without `outRT` it draws into the stored frame itself. Throws when no frame is stored.
    Handle<engine::RenderTexture> CaptureWithUI(bool accumScene, Handle<engine::RenderTexture> outRT);
    void Destroy() { _RTs = {}; }

private:
    std::array<Owned<engine::RenderTexture>, 2> _RTs;
    std::array<bool, 2> _IsCurrent{};
    bool _PauseSceneRender = false;
    bool _Enabled = false;
};
