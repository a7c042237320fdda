#pragma once

#include <string>
#include <string_view>

/// Whether an id from the host or a server may become one component of a path: not "." or "..", and without a slash,
/// a backslash or a NUL. Every such id passes this before it touches a path.
bool IsPathComponent(std::string_view id);

/// `value` for a URL's query: everything but "/" and the unreserved characters is percent-encoded.
std::string PercentEncode(std::string_view value);
