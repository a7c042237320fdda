/*
 * Turns shader files into GLSL, and positions in a driver's log back into positions in those
 * files. The parser goes line by line: directives change the ShaderFile being built, includes are
 * read in place, and the rest is stored as code with its stage and origin. What precedes the first
 * pass is shared; each pass copies its tags and state, while its code is written out ahead of the
 * pass's own on assembly. Code lines keep views of the source paths, so those must outlive the
 * result.
 */
#include "engine/graphics/gl/ShaderFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <regex>

namespace engine::gl {
namespace {

// An initializer_list only refers to its pairs. The tables below are constants at namespace scope,
// so their arrays last as long as the program.
template <class T>
using Choices = std::initializer_list<std::pair<std::string_view, T>>;

const Choices<bool> kSwitches = {{"on", true}, {"off", false}};
const Choices<GLenum> kFaces = {{"back", GL_BACK}, {"front", GL_FRONT}, {"off", GL_NONE}};
const Choices<GLenum> kTests = {{"never", GL_NEVER},         {"less", GL_LESS},       {"equal", GL_EQUAL},
                                {"lessEqual", GL_LEQUAL},    {"greater", GL_GREATER}, {"notEqual", GL_NOTEQUAL},
                                {"greaterEqual", GL_GEQUAL}, {"always", GL_ALWAYS}};
const Choices<GLenum> kFactors = {{"zero", GL_ZERO},          {"one", GL_ONE},
                                  {"srcColor", GL_SRC_COLOR}, {"oneMinusSrcColor", GL_ONE_MINUS_SRC_COLOR},
                                  {"srcAlpha", GL_SRC_ALPHA}, {"oneMinusSrcAlpha", GL_ONE_MINUS_SRC_ALPHA},
                                  {"dstColor", GL_DST_COLOR}, {"oneMinusDstColor", GL_ONE_MINUS_DST_COLOR},
                                  {"dstAlpha", GL_DST_ALPHA}, {"oneMinusDstAlpha", GL_ONE_MINUS_DST_ALPHA}};
const Choices<GLenum> kBlendOps = {{"add", GL_FUNC_ADD},
                                   {"subtract", GL_FUNC_SUBTRACT},
                                   {"reverseSubtract", GL_FUNC_REVERSE_SUBTRACT},
                                   {"min", GL_MIN},
                                   {"max", GL_MAX}};
const Choices<GLenum> kStencilOps = {{"keep", GL_KEEP},      {"zero", GL_ZERO},      {"replace", GL_REPLACE},
                                     {"increment", GL_INCR}, {"decrement", GL_DECR}, {"invert", GL_INVERT}};
const Choices<int> kQueues = {
    {"background", 1000}, {"opaque", 2000}, {"cutout", 2450}, {"transparent", 3000}, {"overlay", 4000}};
const Choices<StockTexture> kStockTextures = {{"white", StockTexture::White},
                                              {"black", StockTexture::Black},
                                              {"grey", StockTexture::Grey},
                                              {"normal", StockTexture::Normal}};
const Choices<Stage> kStages = {{"@common", Stage::Any}, {"@vertex", Stage::Vertex}, {"@fragment", Stage::Fragment}};

constexpr std::string_view kPreludePath = "engine/prelude.glsl";
// The \r lets files with CRLF line ends parse, since lines are cut at \n alone.
constexpr std::string_view kBlanks = " \t\r";
constexpr std::size_t kMaxKeywords = 63;

/// The words of a directive, taken from the left. Complaints are thrown as std::invalid_argument.
class Words {
public:
    explicit Words(std::string_view line) : m_rest(line.substr(0, line.find("//"))) { SkipBlanks(); }

    bool empty() const { return m_rest.empty(); }
    bool atNumber() const { return !empty() && std::string_view("+-.0123456789").find(m_rest[0]) != m_rest.npos; }

    /// A word or a quoted text.
    std::string_view Next(std::string_view ends = kBlanks) {
        if (empty())
            throw std::invalid_argument("a value is missing");
        // A quoted word may hold blanks and ignores `ends`: "Soft Light" 2 yields Soft Light and
        // leaves 2. An unquoted one stops before the first character of `ends`, which stays in the
        // rest, or at the end of the line.
        const bool quoted = m_rest[0] == '"';
        const std::size_t end = std::min(quoted ? m_rest.find('"', 1) : m_rest.find_first_of(ends), m_rest.size());
        if (quoted && end == m_rest.size())
            throw std::invalid_argument("the closing quote is missing");
        const std::string_view word = quoted ? m_rest.substr(1, end - 1) : m_rest.substr(0, end);
        m_rest.remove_prefix(quoted ? end + 1 : end);
        SkipBlanks();
        return word;
    }

    template <class T>
    T Number() {
        std::string_view word = Next();
        // from_chars takes a minus but no plus, so the plus of a queue offset such as +10 is
        // dropped first.
        if (word.starts_with('+'))
            word.remove_prefix(1);
        T number{};
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
        // The whole word must be used up: 12px fails, and so does 1.5 as an int, because
        // from_chars stops at the point. A number out of range gets the same complaint.
        if (error != std::errc() || end != word.data() + word.size()) {
            throw std::invalid_argument(fmt::format("'{}' is not a number", word));
        }
        return number;
    }

    template <class T>
    T OneOf(Choices<T> choices, std::string_view ends = kBlanks) {
        return Choose(choices, Next(ends));
    }

    template <class T>
    static T Choose(Choices<T> choices, std::string_view word) {
        for (const auto& [name, value] : choices) {
            if (name == word)
                return value;
        }
        throw std::invalid_argument(fmt::format("'{}' is not known here", word));
    }

private:
    void SkipBlanks() { m_rest.remove_prefix(std::min(m_rest.find_first_not_of(kBlanks), m_rest.size())); }

    std::string_view m_rest;
};

std::string_view TakeLine(std::string_view& text) {
    const std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    return line;
}

std::string_view Unindented(std::string_view line) {
    return line.substr(std::min(line.find_first_not_of(kBlanks), line.size()));
}

// Two factors serve colour and alpha alike, four set them apart, and three end in the complaint
// that a value is missing. Braces evaluate from left to right, so the words are taken in order.
std::array<GLenum, 4> ReadBlend(Words& words) {
    const std::string_view first = words.Next();
    if (first == "off")
        return RenderState().blend;
    const GLenum source = Words::Choose(kFactors, first);
    const GLenum destination = words.OneOf(kFactors);
    if (words.empty())
        return {source, destination, source, destination};
    return {source, destination, words.OneOf(kFactors), words.OneOf(kFactors)};
}

std::array<bool, 4> ReadColorMask(Words& words) {
    const std::string_view letters = words.Next();
    if (letters == "none")
        return {};
    if (letters.find_first_not_of("rgba") != letters.npos)
        throw std::invalid_argument("a colour mask is made of r g b a");
    const auto has = [&](char letter) { return letters.find(letter) != letters.npos; };
    return {has('r'), has('g'), has('b'), has('a')};
}

/// False when the directive is not about render state.
bool ReadState(std::string_view directive, Words& words, RenderState& state) {
    if (directive == "@cull") {
        state.cull = words.OneOf(kFaces);
    } else if (directive == "@depthTest") {
        state.depthTest = words.OneOf(kTests);
    } else if (directive == "@depthWrite") {
        state.depthWrite = words.OneOf(kSwitches);
    } else if (directive == "@depthOffset") {
        state.depthOffset = {words.Number<float>(), words.Number<float>()};
    } else if (directive == "@blend") {
        state.blend = ReadBlend(words);
    } else if (directive == "@blendOp") {
        state.blendOp[0] = words.OneOf(kBlendOps);
        state.blendOp[1] = words.empty() ? state.blendOp[0] : words.OneOf(kBlendOps);
    } else if (directive == "@colorMask") {
        state.colorMask = ReadColorMask(words);
    } else if (directive == "@alphaToCoverage") {
        state.alphaToCoverage = words.OneOf(kSwitches);
    } else if (directive == "@stencil") {
        state.stencilTest = words.OneOf(kTests);
        state.stencilReference = words.Number<int>();
        state.stencilOp = words.empty() ? GL_KEEP : words.OneOf(kStencilOps);
    } else {
        return false;
    }
    return true;
}

class Parser {
public:
    explicit Parser(std::span<const SourceFile> includes) : m_includes(includes) {}

    ShaderFile Parse(const SourceFile& file) {
        m_result.path = file.path;
        Include(kPreludePath, {Stage::Any, file.path, 1, {}});
        Read(file);
        if (m_result.name.empty())
            throw ShaderError(fmt::format("{}:1: @shader or @compute is missing", file.path));
        // A shader without @pass has all its code in the shared part, and an unnamed pass gives it
        // something to assemble. A compute file without @kernel keeps an empty list.
        if (m_result.passes.empty() && !m_result.isCompute)
            StartPass("");
        return std::move(m_result);
    }

private:
    // Once a pass has started, nothing reaches the shared part again, so what StartPass copies is
    // the same for every pass.
    ShaderFile::Pass& current() { return m_result.passes.empty() ? m_result.shared : m_result.passes.back(); }

    void Read(const SourceFile& file) {
        std::string_view rest = file.text;
        for (int number = 1; !rest.empty(); ++number) {
            const std::string_view line = Unindented(TakeLine(rest));
            try {
                if (line.starts_with('@')) {
                    ReadDirective(Words(line));
                } else if (line.starts_with("#include")) {
                    Words words(line);
                    words.Next();
                    // The nested Read goes on with the stage in force here, and cannot change it,
                    // since ReadDirective refuses stage directives in an included file.
                    Include(words.Next(), {m_stage, file.path, number, {}});
                } else if (!line.empty()) {
                    current().code.push_back({m_stage, file.path, number, std::string(line)});
                }
            } catch (const std::invalid_argument& error) {
                throw ShaderError(fmt::format("{}:{}: {}", file.path, number, error.what()));
            }
        }
    }

    // Leaving "once only" to the GLSL preprocessor keeps it right for an include inside an #if or a single stage.
    void Include(std::string_view path, const CodeLine& at) {
        const auto file = std::ranges::find(m_includes, path, &SourceFile::path);
        if (file == m_includes.end())
            throw std::invalid_argument(fmt::format("there is no file '{}'", path));
        // A file that is still being read is skipped, which ends a cycle such as a, b, a. One that
        // was read to its end is read again, and its guard decides in GLSL.
        if (std::ranges::count(m_open, path) > 0)
            return;
        // The guard lines carry the stage of the include, so #ifndef and #endif reach the same
        // stages as the text between them.
        const auto write = [&](std::string text) {
            current().code.push_back({at.stage, at.path, at.number, std::move(text)});
        };
        write(fmt::format("#ifndef INCLUDED_{}", file - m_includes.begin()));
        write(fmt::format("#define INCLUDED_{}", file - m_includes.begin()));
        m_open.push_back(path);
        Read(*file);
        m_open.pop_back();
        write("#endif");
    }

    // The order of the tests sets what an included file may do: keywords and initial values are
    // handled before m_open is checked, state and structure after. Each reader takes just the
    // words it needs, and one left over is an error.
    void ReadDirective(Words words) {
        const std::string_view directive = words.Next();
        if (directive == "@keywords") {
            ReadKeywords(words);
        } else if (directive == "@property" || directive == "@default") {
            ReadInitialValue(words, directive == "@property");
        } else if (!m_open.empty()) {
            throw std::invalid_argument(fmt::format("{} is not allowed in an included file", directive));
        } else if (!ReadState(directive, words, current().state)) {
            ReadStructure(directive, words);
        }
        if (!words.empty())
            throw std::invalid_argument(fmt::format("'{}' is one value too many", words.Next()));
    }

    void ReadStructure(std::string_view directive, Words& words) {
        if (directive == "@shader" || directive == "@compute") {
            m_result.name = words.Next();
            m_result.isCompute = directive == "@compute";
            // The other names matter only to the library that finds the file.
            while (!words.empty())
                words.Next();
        } else if (directive == "@queue") {
            // transparent+10 stops at the plus, giving 3000, and the offset makes it 3010. A bare
            // 2450 is added to 0. Testing for a number first also keeps a leading sign from
            // yielding an empty name.
            m_result.queue = words.atNumber() ? 0 : words.OneOf(kQueues, " \t\r+-");
            if (!words.empty())
                m_result.queue += words.Number<int>();
        } else if (directive == "@tag") {
            const std::string name(words.Next());
            current().tags[name] = words.Next();
        } else if (directive == "@pass" && !m_result.isCompute) {
            StartPass(words.empty() ? "" : words.Next());
        } else if (directive == "@kernel" && m_result.isCompute) {
            StartPass(words.Next());
            // Sizes left out are 1: a kernel with 8 8 gets groups of 8 by 8 by 1.
            for (int& size : current().groupSize)
                size = words.empty() ? 1 : words.Number<int>();
        } else {
            // Whatever matched nothing above ends here, so an unknown directive, or @pass in a
            // compute file, is reported as not known. The stage holds until the next stage
            // directive or pass.
            m_stage = Words::Choose(kStages, directive);
        }
    }

    // Tags and state start as the shared part has them, for the pass to override. The code starts
    // empty because Assemble writes the shared code itself; a copy would appear twice.
    void StartPass(std::string_view name) {
        m_result.passes.push_back({std::string(name), m_result.shared.tags, m_result.shared.state, {1, 1, 1}, {}});
        m_stage = Stage::Any;
    }

    void ReadKeywords(Words& words) {
        std::vector<std::string> group;
        do {
            group.emplace_back(words.Next());
        } while (!words.empty());
        // A file included twice declares its keywords twice; the same group in the same order is
        // kept and counted once.
        if (std::ranges::count(m_result.keywordGroups, group) > 0)
            return;
        m_keywordCount += group.size();
        // The limit is on all groups together: 63 keywords are accepted, a 64th is refused.
        if (m_keywordCount > kMaxKeywords)
            throw std::invalid_argument("too many keywords");
        m_result.keywordGroups.push_back(std::move(group));
    }

    void ReadInitialValue(Words& words, bool isProperty) {
        ShaderFile::InitialValue value{std::string(words.Next()), isProperty, {}, {}};
        if (words.atNumber()) {
            // Numbers left out are 0: 1 0.5 gives 1, 0.5, 0, 0. A fifth stays in the words, and
            // ReadDirective refuses it.
            for (float& number : value.numbers)
                number = words.empty() ? 0.0f : words.Number<float>();
        } else {
            value.texture = words.OneOf(kStockTextures);
        }
        m_result.initialValues.push_back(std::move(value));
    }

    std::span<const SourceFile> m_includes;
    std::vector<std::string_view> m_open;
    ShaderFile m_result;
    Stage m_stage = Stage::Any;
    std::size_t m_keywordCount = 0;
};

} // namespace

std::string StageSource::Locate(const std::string& log) const {
    // Drivers write "0:12(5): ", "ERROR: 0:12: " or "0(12) : ".
    static const auto& position = *new std::regex(R"(\b0[:(](\d{1,8})(?:\(\d+\)|\))? ?:)");
    std::string located;
    auto rest = log.cbegin();
    for (std::smatch match; std::regex_search(rest, log.cend(), match, position); rest = match[0].second) {
        const std::size_t index = std::stoul(match[1]) - 1;
        const CodeLine* origin = index < origins.size() ? origins[index] : nullptr;
        located += match.prefix().str() + (origin ? fmt::format("{}:{}:", origin->path, origin->number) : match.str());
    }
    return located.append(rest, log.cend());
}

ShaderFile ShaderFile::Parse(const SourceFile& file, std::span<const SourceFile> includes) {
    return Parser(includes).Parse(file);
}

// Stops at the first @shader or @compute line that has names. They are views into `text`, which
// must outlive them.
std::vector<std::string_view> ShaderFile::DeclaredNames(std::string_view text) {
    std::vector<std::string_view> names;
    while (!text.empty() && names.empty()) {
        const std::string_view line = Unindented(TakeLine(text));
        if (!line.starts_with("@shader ") && !line.starts_with("@compute "))
            continue;
        Words words(line);
        words.Next();
        while (!words.empty())
            names.push_back(words.Next());
    }
    return names;
}

// The origins point at code lines of this file and of `pass`, so both must stay alive and
// unchanged while the result is in use.
StageSource ShaderFile::Assemble(const Pass& pass, Stage stage, std::span<const std::string_view> defines) const {
    StageSource source;
    // Locate needs exactly one origin per line of text, so `line` must not contain a line break.
    const auto write = [&](std::string_view line, const CodeLine* origin = nullptr) {
        source.text.append(line).push_back('\n');
        source.origins.push_back(origin);
    };
    const auto define = [&](std::string_view macro) { write(fmt::format("#define {} 1", macro)); };
    const auto writeCode = [&](bool extensions) {
        for (const Pass* part : {&shared, &pass}) {
            for (const CodeLine& line : part->code) {
                const bool inStage = line.stage == Stage::Any || line.stage == stage;
                // Splits the lines between the two calls, so that an #extension goes out in the
                // first alone. It leaves an #if around it behind and applies regardless.
                if (inStage && line.text.starts_with("#extension") == extensions)
                    write(line.text, &line);
            }
        }
    };

    write("#version 310 es");
    writeCode(true); // GLSL wants extensions ahead of all declarations.
    // The macros precede the remaining code, the prelude's included, so that an #if there can test
    // the stage, the pass and `defines`.
    define(stage == Stage::Vertex ? "VERTEX" : stage == Stage::Fragment ? "FRAGMENT" : "COMPUTE");
    if (!pass.name.empty())
        define((isCompute ? "KERNEL_" : "PASS_") + pass.name);
    std::ranges::for_each(defines, define);
    if (isCompute) {
        const auto [x, y, z] = pass.groupSize;
        write(fmt::format("layout(local_size_x = {}, local_size_y = {}, local_size_z = {}) in;", x, y, z));
    }
    writeCode(false);
    return source;
}

} // namespace engine::gl
