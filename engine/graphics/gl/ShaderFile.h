#pragma once

#include "engine/graphics/ShaderError.h"
#include "engine/graphics/gl/RenderState.h"

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::gl {

struct SourceFile {
    std::string_view path; ///< Below shaders/.
    std::string_view text;
};

/// The files of shaders/, as the build embedded them.
std::span<const SourceFile> EmbeddedShaderFiles();

enum class Stage { Any, Vertex, Fragment, Compute };
enum class StockTexture { White, Black, Grey, Normal };

struct CodeLine {
    Stage stage;
    std::string_view path;
    int number;
    std::string text;
};

/// The GLSL of one stage, which remembers where each of its lines came from.
struct StageSource {
    std::string text;
    std::vector<const CodeLine*> origins; ///< Null for a line that the engine wrote.

    /// Rewrites the positions in a driver's log as file:line.
    std::string Locate(const std::string& log) const;
};

/// A parsed .shader or .compute file; docs/shaders.md describes the format. It refers to the paths it was parsed from.
struct ShaderFile {
    using Tags = std::map<std::string, std::string, std::less<>>;

    struct InitialValue {
        std::string name;
        bool isProperty = false;
        std::array<float, 4> numbers{};
        std::optional<StockTexture> texture;
    };

    /// A pass or a kernel.
    struct Pass {
        std::string name;
        Tags tags;
        RenderState state;
        std::array<int, 3> groupSize{1, 1, 1};
        std::vector<CodeLine> code;
    };

    /// Throws ShaderError.
    static ShaderFile Parse(const SourceFile& file, std::span<const SourceFile> includes);
    /// The names that a file declares, its own first, without parsing the rest; none for shared code.
    static std::vector<std::string_view> DeclaredNames(std::string_view text);

    StageSource Assemble(const Pass& pass, Stage stage, std::span<const std::string_view> defines) const;

    std::string path;
    std::string name;
    bool isCompute = false;
    int queue = 2000;
    std::vector<std::vector<std::string>> keywordGroups;
    std::vector<InitialValue> initialValues;
    Pass shared; ///< What precedes the first pass.
    std::vector<Pass> passes;
};

} // namespace engine::gl
