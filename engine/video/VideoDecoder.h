#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace engine::video {

/// Where the bytes come from: a file of the package's resources, or a local file.
struct VideoSource {
    std::string resourceName;
    std::string path;
};

/// What an opened source holds.
struct VideoInfo {
    std::int64_t frameCount = 0;
    double frameRate = 0;
    int width = 0;
    int height = 0;
    bool seekable = false;
    int audioTrackCount = 0;
};

/// A decoded picture in RGBA, bottom row first, as a texture takes it.
struct DecodedFrame {
    std::int64_t index = 0;
    /// The frame asked for that this one answers: the same, or before it where the source has no frame in between.
    std::int64_t asked = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

/// Opens a source and decodes the frames asked for on a thread of its own. Only the newest decoded frame is kept, so a
/// reader that polls once a frame uploads at most one. A wanted frame a little ahead of the last one is reached by
/// decoding on; any other by seeking to the key frame before it.
///
/// Only plain files are read: the package's bytes through an I/O context of its own, or a local file through the
/// "file" protocol alone. Whatever else a file names (another file, a stream on the network) is refused.
class VideoDecoder {
public:
    /// How far ahead a wanted frame may lie to be reached by decoding on rather than seeking.
    static constexpr std::int64_t kDecodeAhead = 12;

    explicit VideoDecoder(VideoSource source);
    VideoDecoder(const VideoDecoder&) = delete;
    /// Stops and joins the thread.
    ~VideoDecoder();

    /// The frame to show next, clamped to the source's frames once they are known.
    void Want(std::int64_t frame);

    /// Each once: the source's description when it has opened, or why it could not be opened or decoded.
    std::optional<VideoInfo> TakeInfo();
    std::optional<std::string> TakeError();
    std::optional<DecodedFrame> TakeFrame();

    /// The frame wanted last, clamped, once the thread has answered it and its answer has been taken: by a frame
    /// handed over, or by the frame handed over before, which stands for it too. Nothing while an answer is due.
    std::optional<std::int64_t> answered() const;

    /// Seeks that the thread has made so far, for tests that tell a seek from decoding on.
    std::int64_t seekCount() const;

    /// What the thread and its owner share, under its mutex.
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace engine::video
