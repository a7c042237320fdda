/*
 * Converts names received from the native side as UTF-16 into UTF-8.
 */
#include "document/entities/NativeExchange.h"

#include <algorithm>

namespace ADE {
namespace {

void AppendUtf8(std::string& text, char32_t code) {
    constexpr std::array<unsigned, 4> kLeadBits{0x00, 0xC0, 0xE0, 0xF0};
    // Counts the bytes after the first. U+20AC gives 2, so the lead byte is 0xE0 | 0x2 = 0xE2,
    // followed by 0x82 and 0xAC.
    int following = int(code >= 0x80) + int(code >= 0x800) + int(code >= 0x10000);
    text += static_cast<char>(kLeadBits[following] | code >> 6 * following);
    while (following-- > 0)
        text += static_cast<char>(0x80 | (code >> 6 * following & 0x3F));
}

} // namespace

std::string NameBuffer::Text(std::uint32_t length) const {
    length = std::min(length, kCapacity);
    std::string text;
    for (std::uint32_t i = 0; i < length; ++i) {
        char32_t code = units[i];
        if (code >= 0xD800 && code < 0xDC00) {
            // The buffer may end between the halves of a surrogate pair.
            if (++i == length)
                break;
            // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF600 = 0x1F600.
            code = 0x10000 + ((code & 0x3FF) << 10 | (units[i] & 0x3FF));
        }
        AppendUtf8(text, code);
    }
    return text;
}

} // namespace ADE
