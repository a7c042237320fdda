#pragma once

#include "engine/base/Object.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

/// The content of a file, as bytes or as text.
class TextAsset : public Object {
public:
    explicit TextAsset(std::span<const std::uint8_t> bytes) : m_bytes(bytes.begin(), bytes.end()) {}

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::string_view text() const { return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()}; }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace engine
