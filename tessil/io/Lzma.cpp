/*
 * Packs and unpacks a range of a storage as a raw LZMA2 stream. Coder serves both directions: its
 * constructor starts the filter, Run feeds it the source block by block through Consume and then
 * lets it finish, and Step makes one call of liblzma, growing the output when it is full. Compress
 * and Decompress differ in the start function and in the output limit.
 */
#include "tessil/io/Lzma.h"

#include <lzma.h>

#include <algorithm>
#include <array>

namespace tessil {
namespace {

constexpr uint32_t kPreset = 2;
// 2 MiB. Changing this changes the dictionary derived for larger data, so bytes packed earlier may
// no longer unpack.
constexpr size_t kMaxDictionarySize = size_t{2} << 20;
constexpr size_t kFirstOutputSize = 4096;

/// One pass of liblzma's raw encoder or decoder into a buffer that grows up to a limit.
class Coder {
public:
    using Start = lzma_ret (*)(lzma_stream*, const lzma_filter*);

    Coder(Start start, size_t unpackedSize, size_t outputLimit) : m_outputLimit(outputLimit) {
        lzma_options_lzma options{};
        // The preset sets every option, so the dictionary size has to be replaced after it. 1 MiB
        // of data gets a dictionary of 1 MiB, 10 MiB get one of 2 MiB.
        lzma_lzma_preset(&options, kPreset);
        // A raw stream does not store its dictionary size: both sides derive it from the data's size.
        options.dict_size =
            static_cast<uint32_t>(std::clamp<size_t>(unpackedSize, LZMA_DICT_SIZE_MIN, kMaxDictionarySize));
        const std::array<lzma_filter, 2> filters{{{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}}};
        m_status = start(&m_stream, filters.data());
    }
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;
    ~Coder() { lzma_end(&m_stream); }

    std::optional<Bytes> Run(const Storage& source, size_t offset, size_t count) {
        if (!source.Visit(offset, count, [this](ByteView block) { return Consume(block); }))
            return std::nullopt;
        // The coder may still hold output after taking all the input, so it is stepped until it
        // reports the end or an error.
        while (m_status == LZMA_OK)
            Step(LZMA_FINISH);
        if (m_status != LZMA_STREAM_END)
            return std::nullopt;
        m_output.resize(m_stream.total_out);
        return std::move(m_output);
    }

private:
    bool Consume(ByteView block) {
        m_stream.next_in = block.data();
        m_stream.avail_in = block.size();
        // A failed start is kept in m_status too; then nothing is consumed and Run gives up.
        while (m_stream.avail_in > 0 && m_status == LZMA_OK)
            Step(LZMA_RUN);
        return m_stream.avail_in == 0;
    }

    /// At the output limit liblzma can make no progress and reports LZMA_BUF_ERROR.
    void Step(lzma_action action) {
        const size_t produced = m_stream.total_out;
        if (produced == m_output.size()) {
            // With a limit of 10000 the buffer grows to 4096, 8192 and then 10000 bytes.
            const size_t size = std::min(m_outputLimit, std::max(kFirstOutputSize, 2 * produced));
            m_output.reserve(size);
            m_output.resize(size);
        }
        // Growing may have moved the buffer, so the output pointer is set anew for each call.
        m_stream.next_out = m_output.data() + produced;
        m_stream.avail_out = m_output.size() - produced;
        m_status = lzma_code(&m_stream, action);
    }

    lzma_stream m_stream = LZMA_STREAM_INIT;
    lzma_ret m_status;
    size_t m_outputLimit;
    Bytes m_output;
};

} // namespace

std::optional<Bytes> Compress(const Storage& source, size_t offset, size_t count) {
    return Coder(lzma_raw_encoder, count, Storage::kMaxSize).Run(source, offset, count);
}

std::optional<Bytes> Decompress(const Storage& source, size_t offset, size_t count, size_t unpackedSize) {
    // The expected size is also the output limit: longer data fails inside the coder, shorter data
    // at the check below.
    auto bytes = Coder(lzma_raw_decoder, unpackedSize, unpackedSize).Run(source, offset, count);
    if (bytes && bytes->size() != unpackedSize)
        bytes.reset();
    return bytes;
}

} // namespace tessil
