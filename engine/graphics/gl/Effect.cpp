/*
 * Finds shader effects by name and compiles their variants on demand. Find looks the name up in a
 * process-wide library and parses its file on first use. The constructor gives each keyword a bit
 * in the order of the file's groups; Choose turns the enabled keywords into such bits, and
 * GetProgram caches one program or failure for each combination. Defines turns bits back into
 * names by walking the groups in the same order, so the two walks must stay in step.
 */
#include "engine/graphics/gl/Effect.h"

#include "engine/base/Global.h"
#include "engine/graphics/Shader.h"

#include <fmt/format.h>

#include <algorithm>

namespace engine::gl {
namespace {

/// The embedded files by the names they declare, each parsed when it is first asked for.
struct Library {
    struct Entry {
        const SourceFile* source;
        std::shared_ptr<Effect> effect;
    };

    Library() {
        // The map points into this vector, so it must not grow past its capacity: moving the
        // entries would leave those pointers dangling.
        files.reserve(EmbeddedShaderFiles().size());
        for (const SourceFile& source : EmbeddedShaderFiles()) {
            Entry& file = files.emplace_back(Entry{&source});
            for (const std::string_view name : ShaderFile::DeclaredNames(source.text)) {
                if (!entries.emplace(name, &file).second) {
                    throw ShaderError(fmt::format("{}: the name \"{}\" is taken by {}", source.path, name,
                                                  entries[name]->source->path));
                }
            }
        }
    }

    /// A file of several names is one effect.
    std::vector<Entry> files;
    std::unordered_map<std::string_view, Entry*> entries;
};

// This is a plain substring search, so FOG is also found in FOG_LINEAR. That can keep a group the
// pass does not need, which costs extra variants but not correctness.
bool Mentions(const ShaderFile::Pass& pass, const std::string& word) {
    return std::ranges::any_of(pass.code,
                               [&](const CodeLine& line) { return line.text.find(word) != std::string::npos; });
}

} // namespace

Effect::Effect(const SourceFile& source) : m_file(ShaderFile::Parse(source, EmbeddedShaderFiles())) {
    for (const ShaderFile::Pass& pass : m_file.passes) {
        auto& groups = m_passes.emplace_back().groups;
        // Bits restart for each pass and also advance over groups that it does not mention, so a
        // keyword has the same bit in every pass. With groups {A, B} and {C}, C is 4 even where A
        // and B are dropped. The top bit is kInstanced, which leaves 63 for names.
        Keywords bit = 1;
        for (const std::vector<std::string>& names : m_file.keywordGroups) {
            std::vector<Keyword> group;
            for (const std::string& name : names)
                group.push_back({name, std::exchange(bit, bit << 1)});
            // Choose sees just the groups kept here, so keywords that the code does not mention
            // cannot multiply the variants.
            if (std::ranges::any_of(names, [&](const std::string& name) {
                    return Mentions(m_file.shared, name) || Mentions(pass, name);
                })) {
                groups.push_back(std::move(group));
            }
        }
    }
    for (const ShaderFile::InitialValue& value : m_file.initialValues) {
        if (value.texture) {
            m_defaultTextures.emplace_back(value.name, *value.texture);
        } else {
            m_defaults.SetFloatArray(value.name, value.numbers);
        }
    }
}

std::shared_ptr<Effect> Effect::Find(std::string_view name) {
    auto& entries = Global<Library>().entries;
    const auto found = entries.find(name);
    if (found == entries.end())
        return nullptr;
    Library::Entry& entry = *found->second;
    // All names of a file share this entry and so the effect. If parsing throws, the entry stays
    // empty and the next call tries again.
    if (!entry.effect)
        entry.effect = std::make_shared<Effect>(*entry.source);
    return entry.effect;
}

std::string_view Effect::PassTag(int pass, std::string_view tag) const {
    const ShaderFile::Tags& tags = m_file.passes.at(pass).tags;
    const auto found = tags.find(tag);
    return found == tags.end() ? std::string_view() : found->second;
}

std::optional<StockTexture> Effect::DefaultTexture(PropertyId name) const {
    // When a name has several defaults, the last one wins.
    std::optional<StockTexture> last;
    for (const auto& [id, texture] : m_defaultTextures) {
        if (id == name)
            last = texture;
    }
    return last;
}

Effect::Keywords Effect::Choose(int pass, const ShaderState& state) const {
    if (pass < 0 || pass >= passCount())
        throw OutOfRangeError(fmt::format("\"{}\" has no pass or kernel {}.", m_file.name, pass));
    const ShaderState& globals = Shader::globals();
    Keywords keywords = 0;
    for (const std::vector<Keyword>& group : m_passes[pass].groups) {
        // The first enabled keyword in file order wins, so a group adds at most one bit, and none
        // when nothing in it is enabled.
        const auto enabled = std::ranges::find_if(group, [&](const Keyword& keyword) {
            return state.IsKeywordEnabled(keyword.id) || globals.IsKeywordEnabled(keyword.id);
        });
        if (enabled != group.end())
            keywords |= enabled->bit;
    }
    return keywords;
}

std::vector<std::vector<Effect::Keywords>> Effect::KeywordGroups(int pass) const {
    std::vector<std::vector<Keywords>> groups;
    for (const std::vector<Keyword>& group : m_passes.at(pass).groups) {
        std::ranges::transform(group, std::back_inserter(groups.emplace_back()), &Keyword::bit);
    }
    return groups;
}

std::vector<std::string_view> Effect::Defines(Keywords keywords) const {
    std::vector<std::string_view> defines;
    // Tested before the loop, which shifts the bits away. With names A, B and C, keywords of 5
    // give A and C.
    if (keywords & kInstanced)
        defines.emplace_back("INSTANCED");
    for (const std::vector<std::string>& group : m_file.keywordGroups) {
        for (const std::string& name : group) {
            if (keywords & 1)
                defines.emplace_back(name);
            keywords >>= 1;
        }
    }
    return defines;
}

Program& Effect::GetProgram(int pass, Keywords keywords) {
    Variant& variant = m_passes.at(pass).variants[keywords];
    if (variant.failure)
        std::rethrow_exception(variant.failure);
    try {
        if (!variant.program)
            variant.program = std::make_unique<Program>(m_file, m_file.passes[pass], Defines(keywords));
    } catch (const ShaderError&) {
        // A ShaderError is kept, so a broken variant is not compiled again on each request. Other
        // exceptions are not stored, and the next call retries.
        variant.failure = std::current_exception();
        throw;
    }
    return *variant.program;
}

} // namespace engine::gl
