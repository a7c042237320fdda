/*
 * Drives blend-shape weights from integer parameters. An update picks the first state whose
 * parameter holds its value, moves one clock and writes the clip's curves at that time to the
 * renderers. SetInteger just changes the parameter map; a new state starts at the next Advance,
 * which compares the chosen index with the one it remembers.
 */
#include "engine/animation/ShapeAnimationController.h"

#include "engine/base/Time.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

namespace engine {

int ShapeAnimationController::GetInteger(std::string_view name) const {
    const auto found = m_parameters.find(name);
    return found == m_parameters.end() ? 0 : found->second;
}

void ShapeAnimationController::SetInteger(std::string_view name, int value) {
    const auto found = m_parameters.find(name);
    if (found == m_parameters.end())
        m_parameters.emplace(std::string(name), value);
    else
        found->second = value;
}

const ShapeAnimationState* ShapeAnimationController::currentState() const {
    const auto found = std::ranges::find_if(
        states, [&](const ShapeAnimationState& state) { return GetInteger(state.parameter) == state.value; });
    // Points into `states`, so it lasts until that vector is changed.
    return found == states.end() ? nullptr : &*found;
}

void ShapeAnimationController::Update() {
    Advance(Time::deltaTime());
}

void ShapeAnimationController::Advance(float deltaTime) {
    const ShapeAnimationState* state = currentState();
    const int index = state ? int(state - states.data()) : -1;
    // On a change the time step is dropped, so the new clip shows its pose at 0 first.
    if (index != m_state) {
        m_state = index;
        m_time = 0;
    } else {
        m_time += deltaTime * speed;
    }
    if (!state)
        return;
    const ShapeAnimationClip& clip = state->clip;
    float t = m_time;
    // With a length of 2, a time of 5 gives 1 when looping and 2 otherwise. A length of 0 must
    // stay out of fmod, which would give NaN.
    if (clip.length > 0)
        t = clip.loop ? std::fmod(std::max(t, 0.0f), clip.length) : std::clamp(t, 0.0f, clip.length);
    for (const ShapeCurveBinding& binding : clip.curves) {
        const Handle<Node> target = binding.path.empty() ? node() : node()->Find(binding.path);
        const Handle<SkinnedMeshRenderer> renderer = target ? target->GetComponent<SkinnedMeshRenderer>() : nullptr;
        if (!renderer || !renderer->sharedMesh())
            continue;
        const auto& shapes = renderer->sharedMesh()->blendShapes();
        const auto shape = std::ranges::find(shapes, binding.shapeName, &BlendShape::name);
        if (shape != shapes.end())
            renderer->SetBlendShapeWeight(int(shape - shapes.begin()), binding.curve.Evaluate(t));
    }
}

} // namespace engine
