#pragma once

#include "engine/graphics/Renderer.h"

// The kinds by which a scene's effects are found. The engine brings none of its own: an effect derives from its kind
// and keeps its mesh up to date, and is then drawn like any other renderer.
namespace engine {

class ParticleSystem : public Renderer {
protected:
    ParticleSystem() = default;
};

class TrailRenderer : public Renderer {
protected:
    TrailRenderer() = default;
};

class SpriteRenderer : public Renderer {
protected:
    SpriteRenderer() = default;
};

} // namespace engine
