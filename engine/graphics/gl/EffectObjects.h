/*
 * Hands out one shared object of type `T` for each effect found by name, created at the first
 * request; objects made from source text are new each time and never enter the shared table.
 */
#pragma once

#include "engine/base/Global.h"
#include "engine/graphics/gl/Effect.h"

namespace engine::gl {

/// The objects of type `T`, a shader or a compute shader, that stand for effects.
template <class T, bool IsCompute>
class EffectObjects {
public:
    static Handle<T> Find(std::string_view name) {
        const std::shared_ptr<Effect> effect = Effect::Find(name);
        // An effect of the other kind counts as not found here, whereas FromSource throws for it.
        if (!effect || effect->file().isCompute != IsCompute)
            return {};
        Handle<T>& object = Global<EffectObjects>().m_objects[effect.get()];
        if (!object)
            object = Create<T>(effect);
        return object;
    }

    static Handle<T> FromSource(std::string_view text) {
        auto effect = std::make_shared<Effect>(SourceFile{"source", text});
        if (effect->file().isCompute != IsCompute)
            throw ShaderError("source:1: this is the other kind of shader file");
        return Create<T>(std::move(effect));
    }

private:
    std::unordered_map<const Effect*, Handle<T>> m_objects;
};

} // namespace engine::gl
