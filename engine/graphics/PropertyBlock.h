#pragma once

#include "engine/base/Object.h"
#include "engine/graphics/PropertyId.h"
#include "engine/math/Math.h"

#include <span>
#include <vector>

namespace engine {

class ComputeBuffer;
class Texture;

/// Values for a shader's uniforms, by name: those of a material, of one draw, or the globals.
/// Reading a value that is not set gives zero or none.
class PropertyBlock {
public:
    struct Value {
        PropertyId name;
        std::uint64_t stamp = 0;   ///< Unique to these numbers, so that a program can tell that it has them already.
        std::vector<float> floats; ///< Also an integer, converted.
        int integer = 0;           ///< Also the first float, converted.
        Handle<Texture> texture;
        Handle<ComputeBuffer> buffer;
    };

    void SetInt(PropertyId name, int value);
    void SetFloat(PropertyId name, float value);
    void SetVector(PropertyId name, const Vec4& value);
    void SetColor(PropertyId name, const Color& value);
    void SetMatrix(PropertyId name, const Mat4& value);
    void SetFloatArray(PropertyId name, std::span<const float> values);
    void SetVectorArray(PropertyId name, std::span<const Vec4> values);
    void SetTexture(PropertyId name, Handle<Texture> texture);
    void SetBuffer(PropertyId name, Handle<ComputeBuffer> buffer);

    int GetInt(PropertyId name) const;
    float GetFloat(PropertyId name) const;
    Vec4 GetVector(PropertyId name) const;
    Color GetColor(PropertyId name) const;
    Mat4 GetMatrix(PropertyId name) const;
    Handle<Texture> GetTexture(PropertyId name) const;
    Handle<ComputeBuffer> GetBuffer(PropertyId name) const;

    bool HasProperty(PropertyId name) const { return FindValue(name) != nullptr; }
    /// Null when the name is not set; valid until the block changes.
    const Value* FindValue(PropertyId name) const;

private:
    Value& Slot(PropertyId name);

    std::vector<Value> m_values; // Sorted by name.
};

/// Uniform values together with the keywords that choose a shader's variant.
class ShaderState : public PropertyBlock {
public:
    void EnableKeyword(PropertyId keyword) { SetKeyword(keyword, true); }
    void DisableKeyword(PropertyId keyword) { SetKeyword(keyword, false); }
    void SetKeyword(PropertyId keyword, bool enabled);
    bool IsKeywordEnabled(PropertyId keyword) const;

private:
    std::vector<PropertyId> m_keywords;
};

} // namespace engine
