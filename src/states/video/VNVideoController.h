#pragma once

#include "core/Types.h"
#include "engine/scene/Component.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class AvatarEx;
class VNAnimator;
class VNVideoPlayer;

/// Drives one VNVideoPlayer and receives its events. Binding points the player's seven delegates at this controller,
/// held weakly, replacing whatever was there; unbinding clears all seven. Made with std::make_shared.
class VNVideoController : public std::enable_shared_from_this<VNVideoController> {
public:
    explicit VNVideoController(Handle<VNVideoPlayer> player = nullptr) : m_vnvideo_player(std::move(player)) {}
    VNVideoController(const VNVideoController&) = delete;
    virtual ~VNVideoController() = default;

    const Handle<VNVideoPlayer>& videoPlayer() const { return m_vnvideo_player; }

    virtual void initControler() { Bind(); }
    virtual void uninitControler() { Unbind(); }
    virtual void updateController(float /*t*/) {}
    virtual void onPrepareCompleted() {}
    virtual void onStarted() {}
    virtual void onLoopPointReached() {}
    virtual void onFrameReady(std::int64_t /*frameIdx*/) {}
    virtual void onFrameDropped() {}
    virtual void onSeekCompleted() {}
    /// Logs a warning.
    virtual void onErrorReceived(const std::string& message);

protected:
    void Bind();
    void Unbind();

    Handle<VNVideoPlayer> m_vnvideo_player;
};

/// Keeps a pre-rendered shadow video in step with an avatar's body animation. The video holds a section for each
/// state of the animator's first layer, one after another; every update seeks it to the section of the state being
/// faded into, or else of the current one, at the time spent in that state. A state past its section holds the frame
/// at the section's end, and a state without a section, or no animator, stops the video.
class VNVideoControllerFakeShadow final : public VNVideoController {
public:
    struct VNVCFakeShadowData {
        std::string m_name;
        double m_start_time = 0;
        double m_length = 0;
        std::int32_t calculateNameHash() const;
    };

    /// The avatar and its animator are held weakly.
    VNVideoControllerFakeShadow(const Handle<AvatarEx>& avatar, Handle<VNVideoPlayer> player);

    void initControler() override;
    void uninitControler() override;
    void updateController(float t) override;

    /// The sections by the name hash of their states; the same for every controller.
    static const std::unordered_map<std::int32_t, VNVCFakeShadowData>& sections();
    /// The video time for the avatar's animation now; none without an animator or a section for its state.
    std::optional<double> shadowTime() const;

private:
    Handle<AvatarEx> m_avatarEx;
    Handle<VNAnimator> m_vnanimator;
};

/// Sets up a shadow controller for the main avatar once that has an animator, with the first VNVideoPlayer in or under
/// the node named "Scene", and updates it in every late update. Made once: a later main avatar gets no shadow.
class VNVideoControllerExample final : public engine::Component {
public:
    const std::shared_ptr<VNVideoControllerFakeShadow>& controller() const { return m_fake_shadow; }

private:
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    std::shared_ptr<VNVideoControllerFakeShadow> m_fake_shadow;
    bool hasInited = false;
};
