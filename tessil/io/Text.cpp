/*
 * Converts between UTF-8 and UTF-16 one code point at a time. A TakeCodePoint overload consumes
 * the front of a view and yields a scalar value or U+FFFD, and an Append overload encodes that in
 * the target form; the view and result types pick the pair. Each take removes at least one unit,
 * so the loops end, and Append relies on getting only scalar values. DecodeText looks for a byte
 * order mark first and chooses the decoder by it.
 */
#include "tessil/io/Text.h"

#include <algorithm>
#include <array>
#include <bit>

namespace tessil {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

bool IsScalar(char32_t code) {
    return code <= 0x10FFFF && !IsHighSurrogate(code) && !IsLowSurrogate(code);
}

// `text` must not be empty. The leading one bits of the first byte give the length, as 0xE2
// (11100010) gives 3; a count of 1 marks a stray continuation byte.
char32_t TakeCodePoint(std::string_view& text) {
    const auto lead = static_cast<uint8_t>(text.front());
    text.remove_prefix(1);
    const int length = std::countl_one(lead);
    if (length == 0)
        return lead;
    if (length == 1 || length > 4)
        return kReplacement;

    char32_t code = lead & (0x7FU >> length);
    for (int i = 1; i < length; ++i) {
        // The byte that breaks a sequence is not consumed, so it starts the next code point: E2 41
        // gives U+FFFD and then "A".
        if (text.empty() || (text.front() & 0xC0) != 0x80)
            return kReplacement;
        code = code << 6 | (static_cast<uint8_t>(text.front()) & 0x3FU);
        text.remove_prefix(1);
    }
    // Refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes have to reach.
    constexpr std::array<char32_t, 5> kSmallestOfLength{0, 0, 0x80, 0x800, 0x10000};
    return code >= kSmallestOfLength[static_cast<size_t>(length)] && IsScalar(code) ? code : kReplacement;
}

char32_t TakeCodePoint(std::u16string_view& text) {
    const char32_t first = text.front();
    text.remove_prefix(1);
    if (!IsHighSurrogate(first) || text.empty() || !IsLowSurrogate(text.front())) {
        return IsScalar(first) ? first : kReplacement;
    }
    const char32_t second = text.front();
    text.remove_prefix(1);
    // For D83D DE00, 0x3D << 10 | 0x200 is 0xF600, and adding 0x10000 gives U+1F600.
    return 0x10000 + ((first - 0xD800) << 10 | (second - 0xDC00));
}

void Append(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
        return;
    }
    const int tail = 1 + static_cast<int>(code >= 0x800) + static_cast<int>(code >= 0x10000);
    // For U+20AC `tail` is 2: the low byte of 0xFF80 >> 2 is 0xE0, and 0x20AC >> 12 adds 2, which
    // makes the lead byte 0xE2.
    text += static_cast<char>(0xFF80U >> tail | code >> (6 * tail));
    for (int i = tail - 1; i >= 0; --i)
        text += static_cast<char>(0x80 | (code >> (6 * i) & 0x3F));
}

void Append(std::u16string& text, char32_t code) {
    if (code < 0x10000) {
        text += static_cast<char16_t>(code);
        return;
    }
    text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
    // Taking 0x10000 off first would not change the low ten bits.
    text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}

template <class Result, class View>
void AppendConverted(View text, Result& result) {
    result.reserve(result.size() + text.size());
    while (!text.empty())
        Append(result, TakeCodePoint(text));
}

template <class Result, class View>
Result Convert(View text) {
    Result result;
    AppendConverted(text, result);
    return result;
}

std::string DecodeUtf16(ByteView bytes, bool littleEndian) {
    const size_t high = littleEndian ? 1 : 0;
    // The division drops an odd last byte.
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i + high] << 8 | bytes[2 * i + 1 - high]);
    }
    return ToUtf8(units);
}

} // namespace

std::u16string ToUtf16(std::string_view utf8) {
    return Convert<std::u16string>(utf8);
}

std::string ToUtf8(std::u16string_view utf16) {
    return Convert<std::string>(utf16);
}

std::string ToValidUtf8(std::string_view utf8) {
    std::string text;
    AppendValidUtf8(utf8, text);
    return text;
}

void AppendValidUtf8(std::string_view utf8, std::string& text) {
    text.reserve(text.size() + utf8.size());
    while (!utf8.empty()) {
        // Names are mostly ASCII, which is copied a run at a time.
        const auto ascii =
            static_cast<size_t>(std::ranges::find_if(utf8, [](char c) { return (c & 0x80) != 0; }) - utf8.begin());
        text.append(utf8.substr(0, ascii));
        utf8.remove_prefix(ascii);
        if (!utf8.empty())
            Append(text, TakeCodePoint(utf8));
    }
}

void AppendUtf8(std::u16string_view utf16, std::string& text) {
    AppendConverted(utf16, text);
}

std::string DecodeText(ByteView bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("\xFF\xFE"))
        return DecodeUtf16(bytes.subspan(2), true);
    if (text.starts_with("\xFE\xFF"))
        return DecodeUtf16(bytes.subspan(2), false);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return ToValidUtf8(text);
}

} // namespace tessil
