/*
 * Steps playback once per Update: takes the decoder's error or description, moves the time on,
 * asks for the frame at that time and uploads a picture that has arrived. The wanted frame is
 * derived from m_time, while m_seekFrame holds a seek that is still unanswered, or -1. Event
 * handlers run in the middle of these steps and may destroy the player or change its source, so
 * self and m_decoder are tested again before the work goes on.
 */
#include "engine/video/VideoPlayer.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"

#include <cmath>

namespace engine {

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::setClip(const Handle<VideoClip>& clip) {
    Close();
    m_clip = clip;
    m_url.clear();
}

void VideoPlayer::setUrl(std::string url) {
    Close();
    m_clip = nullptr;
    m_url = std::move(url);
}

void VideoPlayer::setTargetMaterial(const Handle<Material>& material, std::string property) {
    m_targetMaterial = material;
    m_targetProperty = std::move(property);
    if (m_targetMaterial && m_texture)
        m_targetMaterial->SetTexture(m_targetProperty, m_texture);
}

// After a failure nothing is opened again until setClip or setUrl clears m_failed through Close.
// While a decoder exists, a further call does nothing.
void VideoPlayer::Prepare() {
    if (!m_decoder && !m_failed)
        Open();
}

void VideoPlayer::Play() {
    if (m_playing)
        return;
    m_paused = false;
    if (!isPrepared()) {
        // Update begins the playback once the description has arrived; Pause and Stop withdraw the
        // request by clearing this flag.
        m_playWhenPrepared = true;
        Prepare();
        return;
    }
    Begin();
}

void VideoPlayer::Pause() {
    m_playWhenPrepared = false;
    if (m_playing) {
        m_playing = false;
        m_paused = true;
    }
}

void VideoPlayer::Stop() {
    m_playWhenPrepared = false;
    m_playing = false;
    m_paused = false;
    m_time = 0;
    // Drops a pending seek without raising seekCompleted. The decoder is not told here: the next
    // Update asks for frame 0, as m_time is now 0.
    m_seekFrame = -1;
}

// Until the source is prepared, neither length nor rate is known, so the time is only kept from
// being negative and m_seekFrame becomes 0. Update clamps the time and finds the real frame when
// the description arrives: 2.0 seconds at 25 frames a second then gives frame 50.
void VideoPlayer::setTime(double seconds) {
    m_time = std::max(0.0, seconds);
    if (isPrepared())
        m_time = std::min(m_time, length());
    m_seekFrame = FrameAt(m_time);
    if (m_decoder)
        m_decoder->Want(m_seekFrame);
}

std::int64_t VideoPlayer::frame() const {
    return FrameAt(m_time);
}

void VideoPlayer::setFrame(std::int64_t frame) {
    const double rate = frameRate();
    setTime(rate > 0 ? static_cast<double>(frame) / rate : 0);
}

bool VideoPlayer::canSetTime() const {
    return !m_info || m_info->seekable;
}

std::uint64_t VideoPlayer::frameCount() const {
    return m_info ? static_cast<std::uint64_t>(m_info->frameCount) : 0;
}

float VideoPlayer::frameRate() const {
    return m_info ? static_cast<float>(m_info->frameRate) : 0;
}

double VideoPlayer::length() const {
    return m_info ? static_cast<double>(m_info->frameCount) / m_info->frameRate : 0;
}

std::uint16_t VideoPlayer::audioTrackCount() const {
    return m_info ? static_cast<std::uint16_t>(m_info->audioTrackCount) : 0;
}

void VideoPlayer::EnableAudioTrack(std::uint16_t track, bool enabled) {
    // Holds disabled tracks, and new entries start as false, so a track never mentioned counts as
    // enabled. Disabling track 2 first makes three entries, of which 0 and 1 stay enabled.
    if (m_disabledAudioTracks.size() <= track)
        m_disabledAudioTracks.resize(track + 1u);
    m_disabledAudioTracks[track] = !enabled;
}

bool VideoPlayer::IsAudioTrackEnabled(std::uint16_t track) const {
    return track >= m_disabledAudioTracks.size() || !m_disabledAudioTracks[track];
}

std::int64_t VideoPlayer::decoderSeekCount() const {
    return m_decoder ? m_decoder->seekCount() : 0;
}

void VideoPlayer::Update() {
    if (!m_decoder)
        return;
    const Handle<VideoPlayer> self(this);
    if (auto error = m_decoder->TakeError()) {
        // Close resets m_failed, so the flag has to be set after it. Both come before the event,
        // so that a handler can set another source without having it undone here.
        Close();
        m_failed = true;
        errorReceived.Raise(self, *error);
        return;
    }
    if (auto info = m_decoder->TakeInfo()) {
        m_info = *info;
        if (m_seekFrame >= 0)
            m_seekFrame = FrameAt(m_time = std::min(m_time, length()));
        prepareCompleted.Raise(self);
        if (!self || !m_decoder)
            return;
        if (std::exchange(m_playWhenPrepared, false))
            Begin();
    }
    if (!self || !isPrepared())
        return;
    Advance();
    if (self && m_decoder)
        ShowDecoded();
}

void VideoPlayer::Begin() {
    m_playing = true;
    m_paused = false;
    if (m_decoder)
        m_decoder->Want(frame());
    started.Raise(Handle<VideoPlayer>(this));
}

void VideoPlayer::Advance() {
    const Handle<VideoPlayer> self(this);
    if (m_playing) {
        // The audio clock, without a sound device, runs as the game clock.
        m_time += Time::deltaTime();
        const double end = length();
        if (m_time >= end) {
            if (m_looping && end > 0) {
                // Keeps the overshoot, so that looping does not lose time: with a length of 10
                // seconds, 10.02 becomes 0.02.
                m_time = std::fmod(m_time, end);
            } else {
                m_time = end;
                m_playing = false;
            }
            loopPointReached.Raise(self);
            if (!self || !m_decoder)
                return;
        }
    }
    // Asked for while paused or stopped too, which is how the first picture returns after Stop.
    m_decoder->Want(frame());
}

void VideoPlayer::ShowDecoded() {
    const Handle<VideoPlayer> self(this);
    // A seek to the very end gives the frame after the last: with 300 frames, m_seekFrame is 300
    // and the target 299. Without the clamp such a seek would never complete.
    const std::int64_t target = std::min(m_seekFrame, m_info->frameCount - 1);
    // A playing video asks for the frames after the seek's before the decoder may have answered it: an answer at or
    // past the seek's frame ends the seek too.
    const auto reaches = [&](std::int64_t frame) { return frame == target || (m_playing && frame > target); };
    auto decoded = m_decoder->TakeFrame();
    if (!decoded) {
        // A seek to the frame shown, or into a gap that it stands for, hands nothing over and completes all the same.
        if (const auto answered = m_decoder->answered(); m_seekFrame >= 0 && answered && reaches(*answered)) {
            // Cleared before the event, since a handler may start another seek that a later reset
            // would wipe out.
            m_seekFrame = -1;
            seekCompleted.Raise(self);
        }
        return;
    }
    if (!m_texture || m_texture->width() != decoded->width || m_texture->height() != decoded->height) {
        // A texture of the right size is refilled in place, so the material needs telling only
        // when a new one is made.
        m_texture = Create<Texture2D>(decoded->width, decoded->height, TextureFormat::RGBA32);
        m_texture->setName(name() + " frame");
        if (m_targetMaterial)
            m_targetMaterial->SetTexture(m_targetProperty, m_texture);
    }
    m_texture->LoadRawTextureData(decoded->pixels);
    const std::int64_t previous = std::exchange(m_shownFrame, decoded->index);
    // Going from frame 10 to 12 counts as a drop. The first frame, a loop's jump back and a jump
    // made by a pending seek do not.
    if (m_playing && previous >= 0 && m_shownFrame > previous + 1 && m_seekFrame < 0)
        frameDropped.Raise(self);
    if (self && m_seekFrame >= 0 && (reaches(m_shownFrame) || reaches(decoded->asked))) {
        m_seekFrame = -1;
        seekCompleted.Raise(self);
    }
    if (self)
        frameReady.Raise(self, m_shownFrame);
}

// Gives 0 while the rate is unknown. For example, 0.29 seconds at 100 frames a second multiplies
// to just under 29 in floating point, and the allowance makes it 29 instead of 28.
std::int64_t VideoPlayer::FrameAt(double seconds) const {
    const double rate = m_info ? m_info->frameRate : 0;
    // The small allowance keeps a time that is a whole number of frames from landing on the frame before.
    return rate > 0 ? static_cast<std::int64_t>(std::floor(seconds * rate + 1e-6)) : 0;
}

void VideoPlayer::Open() {
    video::VideoSource source;
    if (m_clip)
        source.resourceName = m_clip->resourceName();
    else if (!m_url.empty())
        source.path = m_url;
    else
        return;
    m_decoder = std::make_unique<video::VideoDecoder>(std::move(source));
    m_decoder->Want(m_seekFrame >= 0 ? m_seekFrame : 0);
}

// Resetting the decoder joins its thread, so no answer from the old source can be taken for the
// next one. The texture is kept, and the last picture stays in it until another frame is uploaded.
void VideoPlayer::Close() {
    m_decoder.reset();
    m_info.reset();
    m_failed = false;
    m_playing = false;
    m_paused = false;
    m_playWhenPrepared = false;
    m_time = 0;
    m_shownFrame = -1;
    m_seekFrame = -1;
}

void VideoPlayer::OnDestroy() {
    m_decoder.reset();
    m_texture = nullptr;
}

} // namespace engine
