/*
 * Wraps an engine video player: attaches to one, relays its events to replaceable delegates and
 * guards its controls. Every form of initVNPlayer ends in Attach and does nothing while a player
 * is attached, so uninitVNPlayer has to come before a change of player. The attached player is the
 * state that all methods share; without one, the play, pause and stop calls have no effect.
 */
#include "states/video/VNVideoPlayer.h"

#include "engine/scene/Node.h"

namespace {

/// Calls `member` of the component when it still exists and the event comes from its attached player.
template <class... Args>
auto Forward(const Handle<VNVideoPlayer>& self, std::function<void(Args...)> VNVideoPlayer::*member) {
    // The delegate is looked up at each event, not when subscribing, so one that is set or
    // replaced after Attach still gets called.
    return [self, member](const Handle<engine::VideoPlayer>& source, Args... args) {
        if (!self || source != self->videoPlayer())
            return;
        // A copy, since the delegate may replace itself.
        const auto delegate = (*self).*member;
        if (delegate)
            delegate(args...);
    };
}

} // namespace

void VNVideoPlayer::initVNPlayer() {
    // When the node has no player, Attach leaves everything as it was and a later call can try
    // again.
    if (!m_video_player)
        Attach(node()->GetComponent<engine::VideoPlayer>(), false);
}

void VNVideoPlayer::initVNPlayer(const Handle<engine::VideoPlayer>& player) {
    if (!m_video_player)
        Attach(player, false);
}

void VNVideoPlayer::initVNPlayer(const VNVideoPlayerInitParams& params) {
    if (m_video_player)
        return;
    Handle<engine::VideoPlayer> player = node()->GetComponent<engine::VideoPlayer>();
    // Remembered through Attach, because uninitVNPlayer destroys only a player that was added
    // here.
    const bool selfCreated = !player;
    if (selfCreated)
        player = node()->AddComponent<engine::VideoPlayer>();
    if (!params.m_audio_enabled)
        player->setControlledAudioTrackCount(0);
    if (player->canSetTimeSource())
        player->setTimeSource(params.m_video_time_source);
    // Set before Attach subscribes, since MuteOpenSource reads it both below and at every prepared
    // event.
    m_audio_enabled = params.m_audio_enabled;
    Attach(player, selfCreated);
    // Covers a source that is already open; the prepared handler in Attach mutes one that opens
    // later.
    MuteOpenSource();
}

void VNVideoPlayer::MuteOpenSource() const {
    if (m_audio_enabled || !m_video_player)
        return;
    for (std::uint16_t track = 0; track < m_video_player->audioTrackCount(); ++track)
        m_video_player->EnableAudioTrack(track, false);
}

void VNVideoPlayer::initVNPlayer(const Handle<engine::VideoClip>& clip, const VNVideoPlayerInitParams& params) {
    if (m_video_player)
        return;
    // Attaches first, so the audio setting, the time source and the event handlers are in place
    // before the clip is set.
    initVNPlayer(params);
    if (m_video_player)
        m_video_player->setClip(clip);
}

void VNVideoPlayer::initVNPlayer(const std::string& url, const VNVideoPlayerInitParams& params) {
    if (m_video_player)
        return;
    initVNPlayer(params);
    if (m_video_player)
        m_video_player->setUrl(url);
}

void VNVideoPlayer::Attach(const Handle<engine::VideoPlayer>& player, bool selfCreated) {
    if (!player)
        return;
    m_video_player = player;
    m_is_vp_self_created = selfCreated;
    const Handle<VNVideoPlayer> self(this);
    // uninitVNPlayer removes these by index, so the order here and there must stay the same.
    m_subscriptions = {
        player->prepareCompleted.Add([self, forward = Forward(self, &VNVideoPlayer::OnVNVPPrepareCompleted)](
                                         const Handle<engine::VideoPlayer>& source) {
            // Mutes before forwarding, so the OnVNVPPrepareCompleted delegate runs after the
            // tracks have been switched off.
            if (self && source == self->videoPlayer())
                self->MuteOpenSource();
            forward(source);
        }),
        player->started.Add(Forward(self, &VNVideoPlayer::OnVNVPStarted)),
        player->loopPointReached.Add(Forward(self, &VNVideoPlayer::OnVNVPLoopPointReached)),
        player->frameReady.Add(Forward(self, &VNVideoPlayer::OnVNVPFrameReady)),
        player->frameDropped.Add(Forward(self, &VNVideoPlayer::OnVNVPFrameDropped)),
        player->seekCompleted.Add(Forward(self, &VNVideoPlayer::OnVNVPSeekCompleted)),
        player->errorReceived.Add(Forward(self, &VNVideoPlayer::OnVNVPErrorReceived)),
    };
}

void VNVideoPlayer::uninitVNPlayer() {
    // Clearing the member first makes a second call harmless, and an event that still arrives
    // fails the source check in Forward.
    if (const Handle<engine::VideoPlayer> player = std::exchange(m_video_player, nullptr)) {
        player->prepareCompleted.Remove(m_subscriptions[0]);
        player->started.Remove(m_subscriptions[1]);
        player->loopPointReached.Remove(m_subscriptions[2]);
        player->frameReady.Remove(m_subscriptions[3]);
        player->frameDropped.Remove(m_subscriptions[4]);
        player->seekCompleted.Remove(m_subscriptions[5]);
        player->errorReceived.Remove(m_subscriptions[6]);
        // Comes after the handlers are removed, so stopping reports nothing to the delegates.
        player->Stop();
        // A player that was found on the node or passed in is only stopped, and stays where it is.
        if (m_is_vp_self_created)
            engine::DestroyImmediate(player);
    }
    m_is_vp_self_created = false;
    // Back to the default, because the forms of initVNPlayer without parameters do not set it and
    // would otherwise inherit the muting of an earlier attachment.
    m_audio_enabled = true;
}

void VNVideoPlayer::prepareVideo() {
    if (m_video_player && !m_video_player->isPrepared())
        m_video_player->Prepare();
}

void VNVideoPlayer::playVideo() {
    if (m_video_player && !m_video_player->isPlaying())
        m_video_player->Play();
}

void VNVideoPlayer::playVideo(const Handle<engine::VideoClip>& clip) {
    // The clip that is already set is left alone, even if it is not playing; replayVideo starts it
    // over.
    if (!m_video_player || m_video_player->clip() == clip)
        return;
    m_video_player->Stop();
    m_video_player->setClip(clip);
    m_video_player->Play();
}

void VNVideoPlayer::replayVideo() {
    if (!m_video_player)
        return;
    // Unlike playVideo, this also acts on a video that is playing.
    m_video_player->Stop();
    m_video_player->Play();
}

void VNVideoPlayer::stopVideo() {
    if (m_video_player && m_video_player->isPlaying())
        m_video_player->Stop();
}

void VNVideoPlayer::pauseVideo() {
    if (m_video_player && m_video_player->isPlaying())
        m_video_player->Pause();
}

void VNVideoPlayer::resumeVideo() {
    playVideo();
}

bool VNVideoPlayer::seekVideo(double t) {
    if (!Seekable())
        return false;
    m_video_player->setTime(t);
    return true;
}

bool VNVideoPlayer::seekVideo(std::int64_t f) {
    if (!Seekable())
        return false;
    // Made signed so that a negative `f` compares as less than 0: with 100 frames, -5 goes to 0
    // and 250 to 100.
    const auto count = static_cast<std::int64_t>(m_video_player->frameCount());
    m_video_player->setFrame(std::clamp<std::int64_t>(f, 0, count));
    return true;
}

bool VNVideoPlayer::seekVideo01(float r) {
    if (!Seekable())
        return false;
    // `r` is a part of the whole length. With 240 frames at 24 per second, 0.5 gives frame 120 and
    // so 5 s.
    const float frames = static_cast<float>(m_video_player->frameCount()) * r;
    m_video_player->setTime(frames / m_video_player->frameRate());
    return true;
}
