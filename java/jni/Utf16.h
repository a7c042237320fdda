#pragma once

#include <string>
#include <string_view>

/// Java hands strings over as UTF-16, the module takes and gives UTF-8. A unit that cannot be converted, such as half
/// of a surrogate pair or a byte that starts no UTF-8 sequence, becomes U+FFFD.
namespace utf16 {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

} // namespace utf16
