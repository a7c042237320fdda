/*
 * Checks ids before they become part of a path, and escapes text for a URL byte by byte.
 */
#include "core/OutsideInput.h"

#include <fmt/format.h>

using namespace std::string_view_literals;

bool IsPathComponent(std::string_view id) {
    // The sv suffix keeps the embedded NUL in the set; a plain C string would end before it.
    return id != "." && id != ".." && id.find_first_of("/\\\0"sv) == std::string_view::npos;
}

std::string PercentEncode(std::string_view value) {
    std::string encoded;
    for (const char c : value) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (alphanumeric || "-._~/"sv.find(c) != std::string_view::npos)
            encoded += c;
        else
            encoded += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
    return encoded;
}
