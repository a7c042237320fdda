/*
 * Decodes a video in a thread of its own and hands over single frames by index. The constructor
 * starts the thread, in which Run opens the source through a Demuxer, publishes its info and then
 * waits for wants. The caller's methods and Run meet only in Shared, under its mutex. For a want,
 * Run seeks or reads on, calls Next until a frame reaches the index, and puts the converted
 * picture into the one frame slot. A failure in the demuxer throws, which ends the thread and
 * leaves the text in Shared.
 */
#include "engine/video/VideoDecoder.h"

#include "engine/platform/Resources.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace engine::video {

struct VideoDecoder::Shared {
    // Held for each access to the members below, but never while a picture is decoded or
    // converted, so that the caller does not wait for one.
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    // As asked for, not clamped. The thread does not act on a negative number.
    std::int64_t wanted = -1;
    /// Wants made, and how many of them the thread has answered: with a frame handed over, or by the one shown.
    std::uint64_t wants = 0;
    std::uint64_t answeredWants = 0;
    /// The frame asked for last that is answered, clamped to the source's frames.
    std::int64_t answered = -1;
    std::optional<VideoInfo> info;
    std::optional<std::string> error;
    // A single slot: a newer frame replaces one that was not taken.
    std::optional<DecodedFrame> frame;
    std::int64_t seeks = 0;
};

namespace {

struct FailedError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg reports failures as negative codes. Zero and above pass, such as the index that
// av_find_best_stream returns.
void Check(int code, const char* what) {
    if (code < 0)
        throw FailedError(fmt::format("{}: {}", what, Describe(code)));
}

/// The package's bytes as FFmpeg reads them.
struct MemoryReader {
    std::vector<std::uint8_t> bytes;
    // Stays between 0 and bytes.size(). Read subtracts it from the size, and an unsigned
    // difference would wrap if it were larger.
    std::size_t position = 0;

    static int Read(void* opaque, std::uint8_t* buffer, int size) {
        auto& reader = *static_cast<MemoryReader*>(opaque);
        // With 100 bytes, the position at 90 and a size of 64, this gives 10; the next call gets 0
        // and reports the end, since FFmpeg expects AVERROR_EOF there and not a count of 0.
        const std::size_t count = std::min<std::size_t>(size, reader.bytes.size() - reader.position);
        if (count == 0)
            return AVERROR_EOF;
        std::memcpy(buffer, reader.bytes.data() + reader.position, count);
        reader.position += count;
        return static_cast<int>(count);
    }

    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto& reader = *static_cast<MemoryReader*>(opaque);
        const auto size = static_cast<std::int64_t>(reader.bytes.size());
        // A query for the size, which must leave the position alone.
        if (whence & AVSEEK_SIZE)
            return size;
        std::int64_t target = offset;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: break;
        case SEEK_CUR: target += static_cast<std::int64_t>(reader.position); break;
        case SEEK_END: target += size; break;
        default: return AVERROR(EINVAL);
        }
        // The end itself is a valid target, from which the next Read reports the end of the file.
        if (target < 0 || target > size)
            return AVERROR(EINVAL);
        reader.position = static_cast<std::size_t>(target);
        return target;
    }
};

/// A container may name further files to open (playlists, references, image sequences); none is opened.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// Owns the FFmpeg objects of one open video. The picture that Next finds stays in place only until
// the following Next or SeekBefore, so Convert has to come before either.
class Demuxer {
public:
    explicit Demuxer(const VideoSource& source) {
        try {
            Open(source);
        } catch (...) {
            // The destructor does not run when the constructor throws, so what Open has made so
            // far is freed here.
            Free();
            throw;
        }
    }

    Demuxer(const Demuxer&) = delete;
    ~Demuxer() { Free(); }

    void Open(const VideoSource& source) {
        m_format = avformat_alloc_context();
        if (!m_format)
            throw FailedError("out of memory");
        if (!source.resourceName.empty())
            OpenResource(source.resourceName);
        else
            OpenFile(source.path);
        // The video itself already has its I/O context at this point, so this affects only what
        // the container asks for beyond it.
        m_format->io_open = RefuseNestedOpen;
        Check(av_dict_set(&m_options, "protocol_whitelist", "file", 0), "options");
        // No name is given, so that the format is found by the content alone.
        const int opened = avformat_open_input(&m_format, "", nullptr, &m_options);
        if (opened < 0) {
            m_format = nullptr; // freed by the failed open
            Check(opened, "cannot open the video");
        }
        Check(avformat_find_stream_info(m_format, nullptr), "cannot read the video's streams");
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        Check(m_stream, "no video stream");
        const AVStream& stream = *m_format->streams[m_stream];
        const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
        if (!codec)
            throw FailedError("no decoder for the video's codec");
        m_codec = avcodec_alloc_context3(codec);
        if (!m_codec)
            throw FailedError("out of memory");
        Check(avcodec_parameters_to_context(m_codec, stream.codecpar), "codec parameters");
        // FFmpeg adds no worker threads; decoding stays in the thread that calls Next.
        m_codec->thread_count = 1;
        Check(avcodec_open2(m_codec, codec, nullptr), "cannot open the decoder");
        m_packet = av_packet_alloc();
        m_picture = av_frame_alloc();
        m_previous = av_frame_alloc();
        if (!m_packet || !m_picture || !m_previous)
            throw FailedError("out of memory");

        const AVRational rate = av_guess_frame_rate(m_format, m_format->streams[m_stream], nullptr);
        if (rate.num <= 0 || rate.den <= 0)
            throw FailedError("the video has no frame rate");
        m_rate = rate;
        m_timeBase = stream.time_base;
        // Streams need not start at timestamp 0. Frame indices count from here, so both Next and
        // SeekBefore take it into account.
        m_start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
        info.frameRate = av_q2d(rate);
        info.frameCount = stream.nb_frames;
        // When the container gives no count, it follows from the duration in units of one frame:
        // 900000 ticks of 1/90000 second are 10 seconds, which at 30 frames per second makes 300.
        // The stream's own duration goes before the container's.
        if (info.frameCount <= 0 && stream.duration != AV_NOPTS_VALUE)
            info.frameCount = av_rescale_q(stream.duration, m_timeBase, av_inv_q(rate));
        if (info.frameCount <= 0 && m_format->duration != AV_NOPTS_VALUE)
            info.frameCount = av_rescale_q(m_format->duration, AV_TIME_BASE_Q, av_inv_q(rate));
        info.width = m_codec->width;
        info.height = m_codec->height;
        if (info.width <= 0 || info.height <= 0 || info.width > 8192 || info.height > 8192)
            throw FailedError("the video's size is out of range");
        info.seekable = m_format->pb && (m_format->pb->seekable & AVIO_SEEKABLE_NORMAL);
        for (unsigned i = 0; i < m_format->nb_streams; ++i)
            info.audioTrackCount += m_format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    }

    void Free() {
        // Works at whatever stage Open stopped: the pointers start as null, which these calls
        // accept.
        sws_freeContext(m_scaler);
        av_frame_free(&m_picture);
        av_frame_free(&m_previous);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
        av_dict_free(&m_options);
        // Closing the format leaves an I/O context that was supplied from outside to its owner. It
        // goes after the format, which refers to it.
        if (m_io) {
            if (m_reader) {
                // FFmpeg may have replaced the buffer given at creation, so the one now in the
                // context is freed. For a file, avio_closep frees the buffer too.
                av_freep(&m_io->buffer);
                avio_context_free(&m_io);
            } else
                avio_closep(&m_io);
        }
    }

    /// Positions the decoder so that the next frame read is at or before `frame`.
    void SeekBefore(std::int64_t frame) {
        // The inverse of the calculation in Next. At 30 frames per second, a time base of 1/90000
        // and a start of 3000, frame 2 gives 3000 + 2 * 3000 = 9000. Seeking backward lands on a
        // key frame at or before it, so the caller reads on from there.
        const std::int64_t timestamp = m_start + av_rescale_q(frame, av_inv_q(m_rate), m_timeBase);
        Check(av_seek_frame(m_format, m_stream, timestamp, AVSEEK_FLAG_BACKWARD), "cannot seek");
        // Without this the decoder would still give pictures from before the seek, and after the
        // end of the stream it would take no more packets.
        avcodec_flush_buffers(m_codec);
        av_frame_unref(m_picture);
        av_frame_unref(m_previous);
        // Next returns nothing while this is set, so a seek back from the end has to clear it.
        m_ended = false;
        m_draining = false;
    }

    /// The next frame's index, or nothing at the end of the stream. The picture is in `m_picture`.
    std::optional<std::int64_t> Next() {
        while (!m_ended) {
            // Receiving clears m_picture even when no frame follows. Moving the picture out first
            // keeps the stream's last one in m_previous when the end is reached.
            if (m_picture->buf[0]) {
                av_frame_unref(m_previous);
                av_frame_move_ref(m_previous, m_picture);
            }
            const int received = avcodec_receive_frame(m_codec, m_picture);
            if (received == 0) {
                std::int64_t timestamp = m_picture->best_effort_timestamp;
                if (timestamp == AV_NOPTS_VALUE)
                    timestamp = m_start;
                const double seconds = static_cast<double>(timestamp - m_start) * av_q2d(m_timeBase);
                // Rounded, since coarse time bases do not hit the frame times exactly: at 30
                // frames per second in milliseconds, frame 1 stands at 33, which gives 0.99 and so
                // 1. Timestamps before the start count as frame 0.
                return std::max<std::int64_t>(0, std::llround(seconds * av_q2d(m_rate)));
            }
            if (received == AVERROR_EOF) {
                m_ended = true;
                break;
            }
            // EAGAIN only means that the decoder needs more packets before it can give a picture.
            if (received != AVERROR(EAGAIN))
                Check(received, "cannot decode");
            if (m_draining)
                Check(avcodec_send_packet(m_codec, nullptr), "cannot decode");
            else
                Feed();
        }
        return std::nullopt;
    }

    /// The picture that Next found, or with `previous`, the one before it.
    DecodedFrame Convert(std::int64_t index, bool previous = false) {
        const AVFrame* picture = previous ? m_previous : m_picture;
        // `asked` is provisional here; Run replaces it with the frame that was wanted.
        DecodedFrame frame{.index = index, .asked = index, .width = info.width, .height = info.height, .pixels = {}};
        // The context is kept as long as size and format stay the same. A picture whose size
        // changes within the stream is still scaled to the size in `info`.
        m_scaler =
            sws_getCachedContext(m_scaler, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                                 info.width, info.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_scaler)
            throw FailedError("cannot convert the video's frames");
        const int stride = info.width * 4;
        frame.pixels.resize(static_cast<std::size_t>(stride) * info.height);
        // The last row first, so that the texture's bottom row is the picture's.
        std::uint8_t* rows[4] = {frame.pixels.data() + static_cast<std::size_t>(stride) * (info.height - 1)};
        // A negative stride makes the scaler write upwards. For 2 by 3 pixels the stride is 8, and
        // the rows go to offsets 16, 8 and 0.
        const int strides[4] = {-stride};
        sws_scale(m_scaler, picture->data, picture->linesize, 0, picture->height, rows, strides);
        return frame;
    }

    VideoInfo info;

private:
    void OpenResource(const std::string& name) {
        const auto bytes = Resources::LoadBytes(name);
        if (!bytes)
            throw FailedError(fmt::format("no video resource \"{}\"", name));
        // On the heap, so that the address given to the I/O context stays valid for as long as
        // this object lives.
        m_reader = std::make_unique<MemoryReader>(MemoryReader{*bytes, 0});
        constexpr int kBufferSize = 1 << 16;
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
        if (!buffer)
            throw FailedError("out of memory");
        m_io =
            avio_alloc_context(buffer, kBufferSize, 0, m_reader.get(), MemoryReader::Read, nullptr, MemoryReader::Seek);
        if (!m_io) {
            // The context would have owned the buffer; without one, nothing else frees it.
            av_free(buffer);
            throw FailedError("out of memory");
        }
        m_format->pb = m_io;
    }

    void OpenFile(const std::string& path) {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        // With the prefix, FFmpeg takes the whole path as a file name, even if it begins like
        // another protocol: "concat:a" becomes "file:concat:a".
        const std::string url = path.starts_with("file:") ? path : "file:" + path;
        const int opened = avio_open2(&m_io, url.c_str(), AVIO_FLAG_READ, nullptr, &options);
        av_dict_free(&options);
        Check(opened, "cannot open the video");
        m_format->pb = m_io;
    }

    // Sends the decoder one packet of the video stream, passing over those of other streams, or
    // the null packet at the end, which makes it give out the pictures that it still holds. Next
    // calls this only after EAGAIN, when the decoder has room for input.
    void Feed() {
        for (;;) {
            const int read = av_read_frame(m_format, m_packet);
            if (read == AVERROR_EOF) {
                m_draining = true;
                Check(avcodec_send_packet(m_codec, nullptr), "cannot decode");
                return;
            }
            Check(read, "cannot read the video");
            const bool ours = m_packet->stream_index == m_stream;
            const int sent = ours ? avcodec_send_packet(m_codec, m_packet) : 0;
            av_packet_unref(m_packet);
            // A damaged packet is dropped and decoding goes on with the next; other errors end it.
            if (sent != AVERROR_INVALIDDATA)
                Check(sent, "cannot decode");
            if (ours)
                return;
        }
    }

    AVFormatContext* m_format = nullptr;
    AVDictionary* m_options = nullptr;
    AVIOContext* m_io = nullptr;
    std::unique_ptr<MemoryReader> m_reader;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_picture = nullptr;
    // The picture before m_picture, or the stream's last one once Next has returned nothing.
    AVFrame* m_previous = nullptr;
    SwsContext* m_scaler = nullptr;
    int m_stream = -1;
    AVRational m_rate{};
    AVRational m_timeBase{};
    std::int64_t m_start = 0;
    bool m_ended = false;
    // The null packet has been sent; the decoder may still have pictures to give.
    bool m_draining = false;
};

void Run(const std::shared_ptr<VideoDecoder::Shared>& shared, const VideoSource& source);

} // namespace

VideoDecoder::VideoDecoder(VideoSource source) : m_shared(std::make_shared<Shared>()) {
    // The thread holds its own copy of the source and a share in the state, and uses nothing of
    // the VideoDecoder itself. An exception that left this function would terminate the process,
    // so its text is stored for TakeError.
    m_thread = std::thread([shared = m_shared, source = std::move(source)] {
        try {
            Run(shared, source);
        } catch (const std::exception& error) {
            const std::lock_guard lock(shared->mutex);
            shared->error = error.what();
        }
    });
}

VideoDecoder::~VideoDecoder() {
    {
        const std::lock_guard lock(m_shared->mutex);
        // Run looks at this only while waiting for a want, so the join below lasts until the want
        // in progress is done.
        m_shared->stop = true;
    }
    m_shared->wake.notify_all();
    m_thread.join();
}

void VideoDecoder::Want(std::int64_t frame) {
    {
        const std::lock_guard lock(m_shared->mutex);
        // Asking for the same frame again, as a caller may do each time it draws, neither counts
        // as a want nor wakes the thread.
        if (m_shared->wanted == frame)
            return;
        m_shared->wanted = frame;
        ++m_shared->wants;
    }
    m_shared->wake.notify_all();
}

std::optional<VideoInfo> VideoDecoder::TakeInfo() {
    const std::lock_guard lock(m_shared->mutex);
    return std::exchange(m_shared->info, std::nullopt);
}

std::optional<std::string> VideoDecoder::TakeError() {
    const std::lock_guard lock(m_shared->mutex);
    return std::exchange(m_shared->error, std::nullopt);
}

std::optional<DecodedFrame> VideoDecoder::TakeFrame() {
    const std::lock_guard lock(m_shared->mutex);
    return std::exchange(m_shared->frame, std::nullopt);
}

std::optional<std::int64_t> VideoDecoder::answered() const {
    const std::lock_guard lock(m_shared->mutex);
    // With a frame still in the slot or a newer want open, the caller does not yet have the
    // picture for its last want.
    if (m_shared->frame || m_shared->answeredWants != m_shared->wants)
        return std::nullopt;
    return m_shared->answered;
}

std::int64_t VideoDecoder::seekCount() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->seeks;
}

namespace {

void Run(const std::shared_ptr<VideoDecoder::Shared>& shared, const VideoSource& source) {
    Demuxer demuxer(source);
    // The highest index that a want can reach: 299 for 300 frames. A count of 0 gives 0, not -1.
    const std::int64_t last = std::max<std::int64_t>(0, demuxer.info.frameCount - 1);
    {
        const std::lock_guard lock(shared->mutex);
        shared->info = demuxer.info;
    }
    // The index of the frame that the decoder gives next; -1 before the first read.
    std::int64_t next = -1;
    // The frame handed over last, and the frame asked for that it answered. A source with gaps in its timestamps
    // answers a frame that it lacks with the next one it has, which then stands for every frame in between.
    std::int64_t shown = -1;
    // With frames only at 5 and 12, a want for 6 shows 12 and sets this to 6. A want for 9 then
    // lies between 6 and 12 and needs no decoding, while one for 5 does.
    std::int64_t covered = -1;
    // The frame asked for last, answered.
    std::int64_t asked = -1;
    std::optional<std::int64_t> held; // the frame decoded last, which stands at the end of the stream
    for (;;) {
        std::int64_t wanted = 0;
        std::uint64_t wants = 0;
        {
            std::unique_lock lock(shared->mutex);
            // The counts are compared, not the frames, so a want made while the thread was
            // decoding is seen here without another wake. Wants made in between are skipped: only
            // the latest number is read.
            shared->wake.wait(
                lock, [&] { return shared->stop || (shared->wanted >= 0 && shared->wants != shared->answeredWants); });
            if (shared->stop)
                return;
            wanted = std::min(shared->wanted, last);
            wants = shared->wants;
            // The frame asked for last, or one in the gap that the frame shown stands for: nothing to hand over.
            if (wanted == asked || (covered <= wanted && wanted <= shown)) {
                // The number is still recorded, so that answered() reports the frame asked for now
                // and not the earlier one.
                asked = shared->answered = wanted;
                shared->answeredWants = wants;
                continue;
            }
        }
        // The decoder only runs forward. With `next` at 10, a want for 9 needs a seek, while one
        // for 10 or a little later is reached by reading on, which spares going back to a key
        // frame. A first want for frame 0 reads from the start without any seek.
        if (next < 0 || wanted < next || wanted > next + VideoDecoder::kDecodeAhead) {
            if (next >= 0 || wanted > 0) {
                demuxer.SeekBefore(wanted);
                const std::lock_guard lock(shared->mutex);
                ++shared->seeks;
            }
            next = 0; // not known until a frame is read; any frame found below counts as ahead
        }
        std::optional<DecodedFrame> frame;
        for (;;) {
            const std::optional<std::int64_t> index = demuxer.Next();
            if (!index) {
                // The end: the frame last decoded stands for the rest.
                next = last + 1;
                // A container may promise more than it holds: if the last picture is 97, a want
                // for 99 gets 97. Next has already moved that picture to m_previous, hence `true`.
                // If it is the one shown, nothing is handed over and only the answer changes.
                if (held && *held != shown)
                    frame = demuxer.Convert(*held, true);
                break;
            }
            next = *index + 1;
            // The picture just read has taken the place of the one held.
            held.reset();
            if (*index >= wanted || *index >= last) {
                frame = demuxer.Convert(*index);
                break;
            }
            held = *index;
        }
        asked = wanted;
        const std::lock_guard lock(shared->mutex);
        shared->answered = wanted;
        // The count read together with `wanted`, not the current one. If Want has raised it from 4
        // to 5 meanwhile, 4 is stored, the counts differ and the next round starts at once.
        shared->answeredWants = wants;
        if (frame) {
            shown = frame->index;
            // When the end of the stream was reached, `shown` is below this. The range is then
            // empty, and only a repeat of the same want is answered without decoding.
            covered = wanted;
            frame->asked = wanted;
            shared->frame = std::move(frame);
        } else if (shared->frame) {
            shared->frame->asked = wanted; // the frame not yet taken answers this one too
        }
    }
}

} // namespace

} // namespace engine::video
