#pragma once

#include "core/Types.h"
#include "engine/video/VideoPlayer.h"

#include <functional>

/// Drives one engine video player (its own or a given one) with guarded operations, and republishes the player's
/// events as its own delegates, on the main thread. Every operation does nothing, or answers false, while no player is
/// attached.
class VNVideoPlayer final : public engine::Component {
public:
    struct VNVideoPlayerInitParams {
        bool m_audio_enabled = false;
        engine::VideoTimeSource m_video_time_source = engine::VideoTimeSource::AudioClock;
    };
    using VNVPEventHandler = std::function<void()>;
    using VNVPFrameReadyEventHandler = std::function<void(std::int64_t frameIdx)>;
    using VNVPErrorEventHandler = std::function<void(const std::string& message)>;

    // Each does nothing while a player is attached.

    /// Attaches the player on the same node.
    void initVNPlayer();
    void initVNPlayer(const Handle<engine::VideoPlayer>& player);
    /// Takes the player on the same node, or adds one that lives as long as the attachment.
    void initVNPlayer(const VNVideoPlayerInitParams& params);
    void initVNPlayer(const Handle<engine::VideoClip>& clip, const VNVideoPlayerInitParams& params);
    void initVNPlayer(const std::string& url, const VNVideoPlayerInitParams& params);
    /// Unbinds, stops and detaches; destroys a player of its own, which stops and joins its decoder.
    void uninitVNPlayer();

    const Handle<engine::VideoPlayer>& videoPlayer() const { return m_video_player; }
    bool isSelfCreated() const { return m_is_vp_self_created; }

    void prepareVideo();
    void playVideo();
    /// With the clip already set, nothing happens, not even a restart.
    void playVideo(const Handle<engine::VideoClip>& clip);
    void replayVideo();
    void stopVideo();
    void pauseVideo();
    void resumeVideo();
    bool seekVideo(double t);
    /// Clamped to 0 ... the frame count, which itself is allowed.
    bool seekVideo(std::int64_t f);
    /// The time of frame count x r, not clamped.
    bool seekVideo01(float r);

    VNVPEventHandler OnVNVPPrepareCompleted;
    VNVPEventHandler OnVNVPStarted;
    VNVPEventHandler OnVNVPLoopPointReached;
    VNVPFrameReadyEventHandler OnVNVPFrameReady;
    VNVPEventHandler OnVNVPFrameDropped;
    VNVPEventHandler OnVNVPSeekCompleted;
    VNVPErrorEventHandler OnVNVPErrorReceived;

private:
    void OnDestroy() override { uninitVNPlayer(); }
    void Attach(const Handle<engine::VideoPlayer>& player, bool selfCreated);
    /// Switches off the source's audio tracks where the player was set up without sound; a source has its tracks
    /// once it is open.
    void MuteOpenSource() const;
    bool Seekable() const { return m_video_player && m_video_player->canSetTime(); }

    Handle<engine::VideoPlayer> m_video_player;
    bool m_is_vp_self_created = false;
    bool m_audio_enabled = true;
    /// The subscriptions to the attached player's seven events, in the order of the delegates.
    std::array<int, 7> m_subscriptions{};
};
