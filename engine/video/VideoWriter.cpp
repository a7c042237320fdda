/*
 * Encodes RGBA pictures as MPEG-4 video in an MP4 file through FFmpeg. The constructor sets up the
 * encoder and writes the header, Write converts and encodes one picture at a time, and Finish
 * drains the encoder and completes the file. The count in State::written serves as the clock: it
 * gives each picture its timestamp in units of one frame, and Skip advances it without a picture.
 */
#include "engine/video/VideoWriter.h"

#include "engine/base/Error.h"

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace engine::video {

namespace {

// FFmpeg reports errors as negative codes; zero and positive results pass.
void Check(int code, const char* what) {
    if (code < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        throw IOError(fmt::format("{}: {}", what, text));
    }
}

} // namespace

struct VideoWriter::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int width = 0;
    int height = 0;
    std::int64_t written = 0;
    bool headerWritten = false;
    bool finished = false;

    // Also cleans up when the constructor throws halfway, as m_state is then destroyed although
    // ~VideoWriter does not run. The pointers may still be null, which the free functions accept.
    // The stream belongs to the format context and is freed with it.
    ~State() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&picture);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    /// Sends a picture, or none to flush, and writes what the encoder gives back.
    void Encode(AVFrame* frame) {
        Check(avcodec_send_frame(codec, frame), "cannot encode");
        for (;;) {
            const int received = avcodec_receive_packet(codec, packet);
            // EAGAIN means that the encoder wants another picture first, EOF that a flush has
            // handed out everything. Neither is an error, so both are tested before Check.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            Check(received, "cannot encode");
            // The muxer may choose its own time base when the header is written. If it picks
            // 1/15360, picture 2 at 30 frames a second moves from timestamp 2 to 1024.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            Check(av_interleaved_write_frame(format, packet), "cannot write the video");
        }
    }
};

VideoWriter::VideoWriter(const std::string& path, int width, int height, int framesPerSecond, int quality)
    : m_state(std::make_unique<State>()) {
    // The sides must be even because YUV420P stores colour at half the width and height. A lower
    // quality number means finer pictures and a larger file.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || framesPerSecond <= 0 || quality < 2 || quality > 31)
        throw ArgumentError(
            fmt::format("cannot write a video of {} x {} at {} a second", width, height, framesPerSecond));
    State& s = *m_state;
    s.width = width;
    s.height = height;
    Check(avformat_alloc_output_context2(&s.format, nullptr, "mp4", nullptr), "cannot make the video file");
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder)
        throw IOError("no MPEG-4 encoder");
    s.stream = avformat_new_stream(s.format, nullptr);
    s.codec = avcodec_alloc_context3(encoder);
    s.picture = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.stream || !s.codec || !s.picture || !s.packet)
        throw IOError("out of memory");
    s.codec->width = width;
    s.codec->height = height;
    s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    s.codec->time_base = AVRational{1, framesPerSecond};
    s.codec->framerate = AVRational{framesPerSecond, 1};
    // At least one key frame a second, which bounds how far a reader must decode after seeking.
    s.codec->gop_size = framesPerSecond;
    s.codec->max_b_frames = 0;
    s.codec->flags |= AV_CODEC_FLAG_QSCALE;
    s.codec->global_quality = FF_QP2LAMBDA * quality;
    // Has to be set before the encoder is opened, as the container keeps the codec's setup data in
    // its own header.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(s.codec, encoder, nullptr), "cannot open the encoder");
    Check(avcodec_parameters_from_context(s.stream->codecpar, s.codec), "codec parameters");
    s.stream->time_base = s.codec->time_base;
    s.stream->avg_frame_rate = s.codec->framerate;
    s.picture->format = s.codec->pix_fmt;
    s.picture->width = width;
    s.picture->height = height;
    Check(av_frame_get_buffer(s.picture, 0), "out of memory");
    s.scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                              nullptr, nullptr);
    if (!s.scaler)
        throw IOError("cannot convert the frames");
    // Opened last, so that a failure in the encoder's setup leaves an existing file at this path
    // untouched.
    Check(avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE), "cannot write the video file");
    Check(avformat_write_header(s.format, nullptr), "cannot write the video file");
    s.headerWritten = true;
}

VideoWriter::~VideoWriter() {
    try {
        Finish();
    } catch (...) { // NOLINT(bugprone-empty-catch): a caller that wants the error calls Finish
    }
}

void VideoWriter::Write(std::span<const std::uint8_t> rgba) {
    State& s = *m_state;
    const int stride = s.width * 4;
    if (s.finished || rgba.size() != static_cast<std::size_t>(stride) * s.height)
        throw ArgumentError("a video frame of the wrong size, or after the end");
    // The encoder may still hold the buffer of the previous picture; this gives the frame a fresh
    // one in that case.
    Check(av_frame_make_writable(s.picture), "out of memory");
    // The last row of the bytes is the picture's top.
    const std::uint8_t* rows[4] = {rgba.data() + static_cast<std::size_t>(stride) * (s.height - 1)};
    // A negative stride walks the rows upwards and so flips the picture. For 4 x 2 pixels the
    // stride is 16: reading starts at byte 16 and goes on at byte 0.
    const int strides[4] = {-stride};
    sws_scale(s.scaler, rows, strides, 0, s.height, s.picture->data, s.picture->linesize);
    s.picture->pts = s.written++;
    s.Encode(s.picture);
}

// Leaves a gap in the timestamps, so the picture before it stays up longer: Write, Skip, Write
// gives timestamps 0 and 2.
void VideoWriter::Skip() {
    ++m_state->written;
}

void VideoWriter::Finish() {
    State& s = *m_state;
    if (s.finished || !s.headerWritten)
        return;
    // Set before the work, so that after a failure here the destructor does not try to finish a
    // second time.
    s.finished = true;
    // The delayed packets must be written before the trailer, which completes the file's index.
    s.Encode(nullptr);
    Check(av_write_trailer(s.format), "cannot write the video file");
    // Closing flushes buffered bytes, so a write error may first show here. It also nulls pb,
    // which keeps ~State from closing it again.
    Check(avio_closep(&s.format->pb), "cannot write the video file");
}

} // namespace engine::video
