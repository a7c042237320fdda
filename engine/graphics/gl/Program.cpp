/*
 * Builds the program of one pass or kernel, finds out which values it takes, and hands it those
 * values before a draw or dispatch. The constructor loads a stored binary when there is one and
 * otherwise compiles and links the stages; either way the linked program is then queried to list
 * its numbers, samplers, images and buffers. Use walks these lists and asks ProgramInputs for each
 * name. Numbers remember the stamp of what they last received, which saves repeated uploads, while
 * textures and buffers are bound on each use.
 */
#include "engine/graphics/gl/Program.h"

#include "engine/graphics/gl/Formats.h"
#include "engine/graphics/gl/ProgramBinaries.h"
#include "engine/graphics/gl/TextureStorage.h"

#include <fmt/format.h>

#include <algorithm>

namespace engine::gl {
namespace {

// `scalar` chooses the family of upload calls and `components` the call within it; 9 and 16 mean
// matrices.
struct NumberType {
    GLenum type;
    GLenum scalar;
    int components;
};

// Booleans are uploaded as floats, which OpenGL permits: 0 becomes false and anything else true.
constexpr NumberType kNumberTypes[] = {
    {GL_FLOAT, GL_FLOAT, 1},
    {GL_FLOAT_VEC2, GL_FLOAT, 2},
    {GL_FLOAT_VEC3, GL_FLOAT, 3},
    {GL_FLOAT_VEC4, GL_FLOAT, 4},
    {GL_FLOAT_MAT3, GL_FLOAT, 9},
    {GL_FLOAT_MAT4, GL_FLOAT, 16},
    {GL_BOOL, GL_FLOAT, 1},
    {GL_BOOL_VEC2, GL_FLOAT, 2},
    {GL_BOOL_VEC3, GL_FLOAT, 3},
    {GL_BOOL_VEC4, GL_FLOAT, 4},
    {GL_INT, GL_INT, 1},
    {GL_INT_VEC2, GL_INT, 2},
    {GL_INT_VEC3, GL_INT, 3},
    {GL_INT_VEC4, GL_INT, 4},
    {GL_UNSIGNED_INT, GL_UNSIGNED_INT, 1},
    {GL_UNSIGNED_INT_VEC2, GL_UNSIGNED_INT, 2},
    {GL_UNSIGNED_INT_VEC3, GL_UNSIGNED_INT, 3},
    {GL_UNSIGNED_INT_VEC4, GL_UNSIGNED_INT, 4},
};

struct TextureType {
    GLenum type;
    TextureDimension dimension;
    bool isImage;
};

constexpr TextureType kTextureTypes[] = {
    {GL_SAMPLER_2D, TextureDimension::Tex2D, false},  {GL_SAMPLER_3D, TextureDimension::Tex3D, false},
    {GL_SAMPLER_CUBE, TextureDimension::Cube, false}, {GL_IMAGE_2D, TextureDimension::Tex2D, true},
    {GL_IMAGE_3D, TextureDimension::Tex3D, true},
};

constexpr std::string_view kTexelSizeSuffix = "_TexelSize";
constexpr std::string_view kAsBufferSuffix = "_AsBuffer";
/// Matches no value, set or not.
constexpr std::uint64_t kStaleStamp = ~std::uint64_t{0};

template <class GetLog>
std::string InfoLog(GetLog getLog, GLuint object) {
    // A longer log is cut at this size. The length that OpenGL reports leaves out the terminator,
    // so the resize drops it.
    std::string log(8192, '\0');
    GLsizei length = 0;
    getLog(object, static_cast<GLsizei>(log.size()), &length, log.data());
    log.resize(length);
    return log;
}

Name Compile(Name::Kind kind, const StageSource& source, const std::string& where) {
    Name shader(kind);
    const char* text = source.text.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled)
        throw ShaderError(
            fmt::format("{} does not compile:\n{}", where, source.Locate(InfoLog(glGetShaderInfoLog, shader))));
    return shader;
}

/// The uniforms, blocks or block members of a linked program.
struct Resources {
    GLuint program;
    GLenum kind;

    GLint count() const {
        GLint count = 0;
        glGetProgramInterfaceiv(program, kind, GL_ACTIVE_RESOURCES, &count);
        return count;
    }

    GLint Get(GLint index, GLenum property) const {
        GLint value = 0;
        glGetProgramResourceiv(program, kind, index, 1, &property, 1, nullptr, &value);
        return value;
    }

    /// Up to the first subscript or member.
    std::string BaseName(GLint index) const {
        // The reported length includes the terminator. For "u_Lights[0]" it is 12 and the cut
        // falls at 8, giving "u_Lights"; a name without subscript or member only loses the
        // terminator.
        std::string name(Get(index, GL_NAME_LENGTH), '\0');
        glGetProgramResourceName(program, kind, index, static_cast<GLsizei>(name.size()), nullptr, name.data());
        return name.substr(0, std::min(name.find_first_of("[."), name.size() - 1));
    }
};

} // namespace

Program::Program(const ShaderFile& file, const ShaderFile::Pass& pass, std::span<const std::string_view> defines)
    : m_name(Name::Program) {
    // `pass` must be an element of the file's own passes, because its index is worked out from its
    // address.
    const std::string where = fmt::format("{} ({} {}) [{}]", file.path, file.isCompute ? "kernel" : "pass",
                                          &pass - file.passes.data(), fmt::join(defines, " "));
    std::vector<std::pair<Name::Kind, StageSource>> stages;
    if (file.isCompute) {
        stages.emplace_back(Name::ComputeShader, file.Assemble(pass, Stage::Compute, defines));
    } else {
        stages.emplace_back(Name::VertexShader, file.Assemble(pass, Stage::Vertex, defines));
        stages.emplace_back(Name::FragmentShader, file.Assemble(pass, Stage::Fragment, defines));
    }
    // These are views into the texts of `stages`, which therefore must not change while they are
    // in use.
    std::vector<std::string_view> sources;
    for (const auto& stage : stages)
        sources.push_back(stage.second.text);
    // The digest covers the assembled text of each stage. Without one, the program is neither
    // loaded from the store nor saved to it.
    const std::optional<std::uint64_t> digest = ProgramBinaries::DigestOf(sources);
    if (digest && ProgramBinaries::Load(m_name, *digest)) {
        ++Context::counters().programsLoaded;
    } else {
        ++Context::counters().programsCompiled;
        for (const auto& [kind, source] : stages)
            glAttachShader(m_name, Compile(kind, source, where));
        // The hint only affects a link that comes after it.
        if (digest)
            glProgramParameteri(m_name, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
        glLinkProgram(m_name);
        GLint linked = GL_FALSE;
        glGetProgramiv(m_name, GL_LINK_STATUS, &linked);
        if (!linked)
            throw ShaderError(fmt::format("{} does not link:\n{}", where, InfoLog(glGetProgramInfoLog, m_name)));
        if (digest)
            ProgramBinaries::Save(m_name, *digest);
    }
    // A program from a binary needs this as much as a compiled one, since loading resets its
    // uniforms, the sampler units among them.
    ListUniforms(where);
    ListBuffers();
}

void Program::ListUniforms(const std::string& where) {
    const Resources uniforms{m_name, GL_UNIFORM};
    for (GLint i = uniforms.count(); i-- > 0;) {
        const std::string name = uniforms.BaseName(i);
        const GLint location = uniforms.Get(i, GL_LOCATION);
        const auto type = static_cast<GLenum>(uniforms.Get(i, GL_TYPE));
        const int count = uniforms.Get(i, GL_ARRAY_SIZE);
        const NumberType* number = std::ranges::find(kNumberTypes, type, &NumberType::type);
        const TextureType* texture = std::ranges::find(kTextureTypes, type, &TextureType::type);
        // Members of structs and blocks have no location under their base name.
        const bool plain = location >= 0 && location == glGetUniformLocation(m_name, name.c_str());

        // An array such as "u_Weights[0]" is found under "u_Weights" at the same location and
        // passes. A struct member such as "u_Light.color" is not found under "u_Light", so it ends
        // in the error below.
        if (plain && number != std::end(kNumberTypes)) {
            m_numbers.push_back({name, location, number->scalar, number->components, count});
            // "u_MainTex_TexelSize" takes its value from the size of the texture "u_MainTex",
            // unless it is set by name.
            if (name.ends_with(kTexelSizeSuffix))
                m_numbers.back().texelSizeOf = name.substr(0, name.size() - kTexelSizeSuffix.size());
        } else if (!plain || texture == std::end(kTextureTypes) || count > 1) {
            // Arrays of samplers or images end here too, since a slot stands for exactly one
            // texture.
            throw ShaderError(fmt::format("{}: the engine cannot set a uniform of the type of {}", where, name));
        } else if (texture->isImage) {
            m_images.push_back({name, texture->dimension, 0});
            // OpenGL ES does not let the unit of an image be set from outside the shader, so the
            // one from its layout is read back.
            glGetUniformiv(m_name, location, &m_images.back().unit);
        } else {
            // Units are handed out in the order of listing. They are stored in the program, so
            // setting them once is enough.
            m_samplers.push_back({name, texture->dimension, static_cast<int>(m_samplers.size())});
            glProgramUniform1i(m_name, location, m_samplers.back().unit);
        }
    }
}

void Program::ListBuffers() {
    const Resources members{m_name, GL_BUFFER_VARIABLE};
    const Resources blocks{m_name, GL_SHADER_STORAGE_BLOCK};
    for (GLint i = members.count(); i-- > 0;) {
        // Only the member at offset 0 is taken, which gives one entry for a block and names it
        // after its first member. In a block of an int followed by an array, the array is skipped.
        if (members.Get(i, GL_OFFSET) != 0)
            continue;
        // GLSL gives a sampler and a block member no common name, so a block that stands in for a texture of the
        // same name says so by this suffix.
        std::string name = members.BaseName(i);
        if (name.ends_with(kAsBufferSuffix))
            name.resize(name.size() - kAsBufferSuffix.size());
        m_buffers.push_back({name, blocks.Get(members.Get(i, GL_BLOCK_INDEX), GL_BUFFER_BINDING)});
    }
}

void Program::Use(const ProgramInputs& inputs) {
    // Must come first, because Upload writes to the program in use.
    glUseProgram(m_name);
    for (Number& number : m_numbers) {
        const PropertyBlock::Value* value = inputs.FindNumbers(number.name);
        if (value) {
            // The upload is skipped when the stamp equals the one that this uniform last received.
            if (std::exchange(number.stamp, value->stamp) != value->stamp)
                Upload(number, value->floats, value->integer);
        } else if (number.texelSizeOf) {
            const Texture& texture = inputs.FindTexture(*number.texelSizeOf, TextureDimension::Tex2D);
            const Vec2 size(texture.width(), texture.height());
            // A texture of 256 x 128 gives (1/256, 1/128, 256, 128).
            Upload(number, std::array{1 / size.x, 1 / size.y, size.x, size.y}, 0);
            // The texture may differ at the next use, so this is never taken as up to date. A
            // value set by name later is then uploaded even if its stamp was seen before.
            number.stamp = kStaleStamp;
        } else if (std::exchange(number.stamp, 0) != 0) {
            Upload(number, {}, 0);
        }
    }
    for (const TextureSlot& sampler : m_samplers) {
        // FindTexture falls back to a stock texture, so no unit is left with the texture of an
        // earlier draw.
        TextureStorage& storage = *inputs.FindTexture(sampler.name, sampler.dimension).storage();
        glActiveTexture(GL_TEXTURE0 + sampler.unit);
        glBindTexture(storage.target(), storage.Resolved());
    }
    for (const TextureSlot& image : m_images) {
        const Texture* texture = inputs.FindImage(image.name, image.dimension);
        // A missing image unbinds the unit, but the call still demands a valid format, hence
        // GL_RGBA8. The layered flag opens all slices of a 3D texture to the shader.
        glBindImageTexture(image.unit, texture ? texture->nativeTexture() : 0, 0, GL_TRUE, 0, GL_READ_WRITE,
                           texture ? InfoOf(texture->format()).internalFormat : GL_RGBA8);
    }
    for (const BufferSlot& buffer : m_buffers) {
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, buffer.binding, inputs.FindBuffer(buffer.name, buffer.binding));
    }
}

void Program::Upload(const Number& number, std::span<const float> floats, int firstInteger) {
    const std::size_t wanted = std::size_t{1} * number.components * number.count;
    std::vector<float> padded;
    // Missing numbers become zeros: an array of four vec4 wants 16, so a value of 8 leaves the
    // last two elements at zero. An empty value zeroes the whole uniform, and numbers beyond those
    // wanted are ignored.
    if (floats.size() < wanted) {
        padded.assign(floats.begin(), floats.end());
        padded.resize(wanted);
        floats = padded;
    }

    if (number.components > 4) {
        (number.components == 9 ? glUniformMatrix3fv : glUniformMatrix4fv)(number.location, number.count, GL_FALSE,
                                                                           floats.data());
    } else if (number.scalar == GL_FLOAT) {
        const std::array upload{glUniform1fv, glUniform2fv, glUniform3fv, glUniform4fv};
        upload[number.components - 1](number.location, number.count, floats.data());
    } else {
        // A float cannot hold every integer, so the first is passed as it was set.
        std::vector<GLint> integers(wanted, firstInteger);
        // The other numbers are cut toward zero, so 2.7 becomes 2 and -2.7 becomes -2. Starting at
        // 1 is valid because at least one number is present after the padding.
        std::transform(floats.begin() + 1, floats.begin() + std::ssize(integers), integers.begin() + 1,
                       [](float value) { return static_cast<GLint>(std::lrint(std::trunc(value))); });
        if (number.scalar == GL_INT) {
            const std::array upload{glUniform1iv, glUniform2iv, glUniform3iv, glUniform4iv};
            upload[number.components - 1](number.location, number.count, integers.data());
        } else {
            // The bits pass unchanged, so -1 arrives in the shader as 4294967295.
            const std::array upload{glUniform1uiv, glUniform2uiv, glUniform3uiv, glUniform4uiv};
            upload[number.components - 1](number.location, number.count,
                                          reinterpret_cast<const GLuint*>(integers.data()));
        }
    }
}

} // namespace engine::gl
