#pragma once

#include "tessil/io/Storage.h"

#include <string>
#include <string_view>

namespace tessil {

// Whatever is not valid in its encoding becomes U+FFFD, so the results are always well formed.

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
std::string ToValidUtf8(std::string_view utf8);
/// The same two, added to the end of `text`.
void AppendValidUtf8(std::string_view utf8, std::string& text);
void AppendUtf8(std::u16string_view utf16, std::string& text);

/// The text of a file as UTF-8. A byte order mark selects UTF-16; without one the bytes are UTF-8.
std::string DecodeText(ByteView bytes);

} // namespace tessil
