#pragma once

#include "engine/graphics/gl/Program.h"

#include <exception>
#include <memory>
#include <unordered_map>

namespace engine::gl {

/// A shader file with the programs compiled from it so far.
class Effect {
public:
    /// A variant: one bit for each keyword that is defined.
    using Keywords = std::uint64_t;
    static constexpr Keywords kInstanced = Keywords{1} << 63;

    explicit Effect(const SourceFile& source);

    /// Null when no embedded file declares the name.
    static std::shared_ptr<Effect> Find(std::string_view name);

    const ShaderFile& file() const { return m_file; }
    int passCount() const { return static_cast<int>(m_passes.size()); }
    /// The pass's value for the tag, or empty.
    std::string_view PassTag(int pass, std::string_view tag) const;

    /// The numbers of @property and @default.
    const PropertyBlock& defaults() const { return m_defaults; }
    std::optional<StockTexture> DefaultTexture(PropertyId name) const;

    /// The variant that these keywords and the global ones choose. Throws for a pass that does not exist.
    Keywords Choose(int pass, const ShaderState& state) const;
    /// The groups that the pass's code mentions, each as the bits of its keywords.
    std::vector<std::vector<Keywords>> KeywordGroups(int pass) const;
    /// Compiles on first use. A variant that failed throws its ShaderError every time.
    Program& GetProgram(int pass, Keywords keywords);

private:
    struct Keyword {
        PropertyId id;
        Keywords bit;
    };
    struct Variant {
        std::unique_ptr<Program> program;
        std::exception_ptr failure;
    };
    struct Pass {
        std::vector<std::vector<Keyword>> groups;
        std::unordered_map<Keywords, Variant> variants;
    };

    std::vector<std::string_view> Defines(Keywords keywords) const;

    ShaderFile m_file;
    std::vector<Pass> m_passes;
    PropertyBlock m_defaults;
    std::vector<std::pair<PropertyId, StockTexture>> m_defaultTextures;
};

} // namespace engine::gl
