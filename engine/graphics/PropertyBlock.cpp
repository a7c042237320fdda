/*
 * Stores shader values in a vector sorted by name, which both Slot and FindValue search by
 * bisection. Numeric setters end in Store, which renews a value's stamp when its numbers change;
 * getters read through FindValue and fall back to zero or none. One name can hold numbers, a
 * texture and a buffer side by side. ShaderState adds a list of enabled keywords.
 */
#include "engine/graphics/PropertyBlock.h"

#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/Texture.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>

namespace engine {
namespace {

// Equal numbers keep their stamp, so setting the same value again does not look like a change. The
// integer is compared too, because 16777216 and 16777217 convert to the same float. Stamps come
// from one counter for all blocks.
void Store(PropertyBlock::Value& value, std::span<const float> floats, int integer) {
    static std::uint64_t lastStamp = 0;
    if (integer == value.integer && std::ranges::equal(floats, value.floats))
        return;
    value.floats.assign(floats.begin(), floats.end());
    value.integer = integer;
    value.stamp = ++lastStamp;
}

/// A vector or matrix from as many floats as there are.
template <class T>
T Load(const PropertyBlock::Value* value) {
    // Missing components stay zero: a single float 2 loads as the vector (2, 0, 0, 0), and an
    // unset matrix is all zeros, not the identity.
    T result(0.0f);
    if (value)
        std::copy_n(value->floats.begin(), std::min(value->floats.size(), sizeof(T) / sizeof(float)),
                    glm::value_ptr(result));
    return result;
}

} // namespace

PropertyBlock::Value& PropertyBlock::Slot(PropertyId name) {
    const auto place = std::ranges::lower_bound(m_values, name, {}, &Value::name);
    // Inserting at the lower bound keeps the order that the searches rely on. It may move other
    // values, so earlier references and pointers into the block become invalid.
    return place != m_values.end() && place->name == name ? *place : *m_values.insert(place, Value{name});
}

const PropertyBlock::Value* PropertyBlock::FindValue(PropertyId name) const {
    const auto place = std::ranges::lower_bound(m_values, name, {}, &Value::name);
    return place != m_values.end() && place->name == name ? &*place : nullptr;
}

void PropertyBlock::SetInt(PropertyId name, int value) {
    const auto converted = static_cast<float>(value);
    // The integer is passed separately because large ones lose digits as a float.
    Store(Slot(name), {&converted, 1}, value);
}

void PropertyBlock::SetFloatArray(PropertyId name, std::span<const float> values) {
    // Converting a float outside the range of int is undefined, so such a value, or a NaN, stores
    // the integer 0. Otherwise the fraction is dropped: 2.7 gives 2.
    const bool fitsInteger = !values.empty() && std::abs(values[0]) < 0x1p31f;
    Store(Slot(name), values, fitsInteger ? static_cast<int>(values[0]) : 0);
}

void PropertyBlock::SetFloat(PropertyId name, float value) {
    SetFloatArray(name, {&value, 1});
}
void PropertyBlock::SetVector(PropertyId name, const Vec4& value) {
    SetFloatArray(name, {glm::value_ptr(value), 4});
}
void PropertyBlock::SetColor(PropertyId name, const Color& value) {
    SetVector(name, value);
}
void PropertyBlock::SetMatrix(PropertyId name, const Mat4& value) {
    SetFloatArray(name, {glm::value_ptr(value), 16});
}
void PropertyBlock::SetVectorArray(PropertyId name, std::span<const Vec4> values) {
    // The vectors are read as consecutive floats: 3 of them become 12.
    SetFloatArray(name, {reinterpret_cast<const float*>(values.data()), 4 * values.size()});
}
void PropertyBlock::SetTexture(PropertyId name, Handle<Texture> texture) {
    // Numbers and stamp stay untouched. An empty handle still creates the entry, so HasProperty is
    // true afterwards; Material::setShader uses this for texture properties.
    Slot(name).texture = texture;
}
void PropertyBlock::SetBuffer(PropertyId name, Handle<ComputeBuffer> buffer) {
    Slot(name).buffer = buffer;
}

int PropertyBlock::GetInt(PropertyId name) const {
    const Value* value = FindValue(name);
    return value ? value->integer : 0;
}

float PropertyBlock::GetFloat(PropertyId name) const {
    // Works for whatever was stored last: a vector gives its first component, an integer its float
    // conversion.
    return GetVector(name).x;
}
Vec4 PropertyBlock::GetVector(PropertyId name) const {
    return Load<Vec4>(FindValue(name));
}
Color PropertyBlock::GetColor(PropertyId name) const {
    return GetVector(name);
}
Mat4 PropertyBlock::GetMatrix(PropertyId name) const {
    return Load<Mat4>(FindValue(name));
}

Handle<Texture> PropertyBlock::GetTexture(PropertyId name) const {
    const Value* value = FindValue(name);
    return value ? value->texture : nullptr;
}

Handle<ComputeBuffer> PropertyBlock::GetBuffer(PropertyId name) const {
    const Value* value = FindValue(name);
    return value ? value->buffer : nullptr;
}

void ShaderState::SetKeyword(PropertyId keyword, bool enabled) {
    // Erasing first keeps a keyword from being listed twice when it is enabled again; doing so
    // moves it to the end.
    std::erase(m_keywords, keyword);
    if (enabled)
        m_keywords.push_back(keyword);
}

bool ShaderState::IsKeywordEnabled(PropertyId keyword) const {
    return std::ranges::find(m_keywords, keyword) != m_keywords.end();
}

} // namespace engine
