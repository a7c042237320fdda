#pragma once

#include "engine/graphics/PropertyBlock.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/gl/Context.h"
#include "engine/graphics/gl/ShaderFile.h"

namespace engine::gl {

/// What a program asks for when it is about to run.
class ProgramInputs {
public:
    /// Null when nobody has set the name.
    virtual const PropertyBlock::Value* FindNumbers(PropertyId name) const = 0;
    /// Always a texture that is created, and safe to sample while drawing into the active target.
    virtual const Texture& FindTexture(PropertyId name, TextureDimension dimension) const = 0;
    /// Null when nobody has set the name.
    virtual const Texture* FindImage(PropertyId name, TextureDimension dimension) const = 0;
    virtual GLuint FindBuffer(PropertyId name, int binding) const = 0;

protected:
    ~ProgramInputs() = default;
};

/// One variant of a pass or kernel, linked, with its uniforms looked up once.
class Program {
public:
    /// Throws ShaderError.
    Program(const ShaderFile& file, const ShaderFile::Pass& pass, std::span<const std::string_view> defines);

    /// Makes the program current and gives it its inputs; uploads only numbers that changed. May rebind framebuffers.
    void Use(const ProgramInputs& inputs);

private:
    struct Number {
        PropertyId name;
        GLint location;
        GLenum scalar; ///< GL_FLOAT, GL_INT or GL_UNSIGNED_INT.
        int components;
        int count;
        std::optional<PropertyId> texelSizeOf;
        std::uint64_t stamp = 0;
    };
    struct TextureSlot {
        PropertyId name;
        TextureDimension dimension;
        int unit;
    };
    struct BufferSlot {
        PropertyId name;
        int binding;
    };

    void ListUniforms(const std::string& where);
    void ListBuffers();
    static void Upload(const Number& number, std::span<const float> floats, int firstInteger);

    Name m_name;
    std::vector<Number> m_numbers;
    std::vector<TextureSlot> m_samplers;
    std::vector<TextureSlot> m_images;
    std::vector<BufferSlot> m_buffers;
};

} // namespace engine::gl
