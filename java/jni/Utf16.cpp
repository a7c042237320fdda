/*
 * Converts text between UTF-16 and UTF-8 one code point at a time. ToUtf8 joins surrogate pairs
 * itself and writes through AppendUtf8, while FromUtf8 has DecodeUtf8 read a sequence and
 * AppendUtf16 write it. Neither direction fails on malformed input: U+FFFD takes its place and the
 * conversion goes on.
 */
#include "jni/Utf16.h"

#include <cstdint>

namespace utf16 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Expects a code point that is no surrogate, which ToUtf8 sees to. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
        return;
    }
    // What is left fits in 20 bits, ten for each half. U+1F600 leaves 0xF600, which gives D83D and
    // DE00.
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}

/// The code point that starts at `at`, which it moves past the sequence; a malformed sequence gives U+FFFD and is
/// skipped one byte at a time.
char32_t DecodeUtf8(std::string_view text, std::size_t& at) {
    // `at` must lie inside the text, as the loop in FromUtf8 ensures. From here on it stands just
    // past the lead byte, and each early return leaves it there.
    const auto lead = static_cast<std::uint8_t>(text[at++]);
    if (lead < 0x80)
        return lead;
    int length = 0;
    char32_t code = 0;
    // The smallest value that needs this many bytes. C0 80 decodes to 0, which is below 0x80, and
    // is refused as overlong.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3, code = lead & 0x07, least = 0x10000;
    } else {
        return kReplacement;
    }
    // `at` is at most the size here, so the subtraction cannot wrap.
    if (text.size() - at < static_cast<std::size_t>(length))
        return kReplacement;
    for (int i = 0; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[at + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80)
            return kReplacement;
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past the last plane are no characters.
    if (code < least || code > 0x10FFFF || IsHighSurrogate(code) || IsLowSurrogate(code))
        return kReplacement;
    at += static_cast<std::size_t>(length);
    return code;
}

} // namespace

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char32_t unit = text[at];
        if (IsHighSurrogate(unit) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
            // The increment takes the low half too, so that the loop does not meet it again as a
            // lone surrogate.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[++at] - 0xDC00));
        } else {
            AppendUtf8(out, IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacement : unit);
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for any input: even a four-byte sequence gives just two units.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();)
        AppendUtf16(out, DecodeUtf8(text, at));
    return out;
}

} // namespace utf16
