#pragma once

#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "engine/scene/Component.h"
#include "engine/video/VideoDecoder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

/// A video among the package's resources, read by name as Resources reads a file.
class VideoClip : public Object {
public:
    explicit VideoClip(std::string resourceName) : Object(resourceName), m_resourceName(std::move(resourceName)) {}

    const std::string& resourceName() const { return m_resourceName; }

private:
    std::string m_resourceName;
};

/// What drives a video's time. Without a sound device the audio clock runs as the game clock.
enum class VideoTimeSource { AudioClock, GameClock };

class VideoPlayer;

/// Handlers of one of a player's events, each told which player raised it. A handler that is removed while the event
/// is being raised is not called.
template <class... Args>
class VideoEvent {
public:
    using Handler = std::function<void(const Handle<VideoPlayer>&, Args...)>;

    int Add(Handler handler) {
        m_handlers.emplace_back(++m_lastId, std::move(handler));
        return m_lastId;
    }
    void Remove(int id) {
        std::erase_if(m_handlers, [id](const auto& entry) { return entry.first == id; });
    }

    void Raise(const Handle<VideoPlayer>& source, Args... args) const {
        const auto handlers = m_handlers;
        for (const auto& [id, handler] : handlers) {
            if (!source || std::none_of(m_handlers.begin(), m_handlers.end(),
                                        [id = id](const auto& entry) { return entry.first == id; }))
                continue;
            handler(source, args...);
        }
    }

private:
    std::vector<std::pair<int, Handler>> m_handlers;
    int m_lastId = 0;
};

/// Plays a video into a texture, which it also sets on a material when one is given.
///
/// A clip (a package file) or a URL (a local file) is opened and decoded on a thread of the player's own. Each frame
/// the player asks for the picture at its time and uploads the newest one that has arrived, so that at most one upload
/// happens in a frame. Time set a little ahead of the shown frame is reached by decoding on, so a caller may set it
/// every frame. Every event is raised on the main thread, in the player's update; a player that is destroyed stops
/// and joins its decoder, and raises nothing more.
class VideoPlayer : public Component {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    Handle<VideoClip> clip() const { return m_clip; }
    /// Either source replaces the other and closes what was open.
    void setClip(const Handle<VideoClip>& clip);
    const std::string& url() const { return m_url; }
    /// A local path, or a "file:" URL; no other protocol is read.
    void setUrl(std::string url);

    bool isLooping() const { return m_looping; }
    void setLooping(bool looping) { m_looping = looping; }

    /// Receives the texture as `property` whenever a new one is made.
    Handle<Material> targetMaterial() const { return m_targetMaterial; }
    void setTargetMaterial(const Handle<Material>& material, std::string property = "_MainTex");
    /// Empty until the first frame is shown.
    Handle<Texture2D> texture() const { return m_texture; }

    /// Opens the source in the background; prepareCompleted follows, or errorReceived.
    void Prepare();
    /// Prepares first when needed; started follows once the playback begins.
    void Play();
    void Pause();
    /// Stops the playback and goes back to the start. The source stays open.
    void Stop();
    bool isPrepared() const { return m_info.has_value(); }
    bool isPlaying() const { return m_playing; }
    bool isPaused() const { return m_paused; }

    /// Seconds from the start. Setting it asks for that frame; seekCompleted follows once it is shown.
    double time() const { return m_time; }
    void setTime(double seconds);
    /// The frame at the current time.
    std::int64_t frame() const;
    void setFrame(std::int64_t frame);
    /// False once a prepared source turns out not to be seekable.
    bool canSetTime() const;
    /// The index of the frame last shown; -1 before the first.
    std::int64_t shownFrame() const { return m_shownFrame; }
    /// 0 and 0 until prepared.
    std::uint64_t frameCount() const;
    float frameRate() const;
    double length() const;

    VideoTimeSource timeSource() const { return m_timeSource; }
    void setTimeSource(VideoTimeSource source) { m_timeSource = source; }
    bool canSetTimeSource() const { return true; }

    /// The source's audio tracks; none is played, as there is no sound device.
    std::uint16_t audioTrackCount() const;
    std::uint16_t controlledAudioTrackCount() const { return m_controlledAudioTracks; }
    void setControlledAudioTrackCount(std::uint16_t count) { m_controlledAudioTracks = count; }
    void EnableAudioTrack(std::uint16_t track, bool enabled);
    bool IsAudioTrackEnabled(std::uint16_t track) const;

    /// Seeks the decoder has made, for telling a seek from decoding on.
    std::int64_t decoderSeekCount() const;

    VideoEvent<> prepareCompleted;
    VideoEvent<> started;
    VideoEvent<> loopPointReached;
    VideoEvent<std::int64_t> frameReady;
    VideoEvent<> frameDropped;
    VideoEvent<> seekCompleted;
    VideoEvent<const std::string&> errorReceived;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void Open();
    void Close();
    void Advance();
    void ShowDecoded();
    void Begin();
    std::int64_t FrameAt(double seconds) const;

    Handle<VideoClip> m_clip;
    std::string m_url;
    bool m_looping = false;
    Handle<Material> m_targetMaterial;
    std::string m_targetProperty = "_MainTex";
    Owned<Texture2D> m_texture;
    std::unique_ptr<video::VideoDecoder> m_decoder;
    std::optional<video::VideoInfo> m_info;
    VideoTimeSource m_timeSource = VideoTimeSource::GameClock;
    std::uint16_t m_controlledAudioTracks = 1;
    std::vector<bool> m_disabledAudioTracks;
    double m_time = 0;
    std::int64_t m_shownFrame = -1;
    std::int64_t m_seekFrame = -1;
    bool m_playing = false;
    bool m_paused = false;
    bool m_playWhenPrepared = false;
    bool m_failed = false;
};

} // namespace engine
