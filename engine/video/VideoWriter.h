#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace engine::video {

/// Writes an MP4 file of MPEG-4 Part 2 pictures, for making clips offline. Every frame is a key frame once in a
/// second, so that a player seeks within a second's decoding.
class VideoWriter {
public:
    /// `width` and `height` are even. `quality` is the quantiser, 2 (best) to 31.
    VideoWriter(const std::string& path, int width, int height, int framesPerSecond, int quality = 2);
    VideoWriter(const VideoWriter&) = delete;
    ~VideoWriter();

    /// One picture in RGBA, bottom row first, as a texture reads back.
    void Write(std::span<const std::uint8_t> rgba);
    /// Leaves the next frame's time without a picture, so that the file has a gap there, as a source of a varying
    /// rate has.
    void Skip();
    /// Flushes the encoder and closes the file; the destructor does it too, without reporting errors.
    void Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace engine::video
