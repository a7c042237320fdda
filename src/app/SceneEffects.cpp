#include "app/SceneEffects.h"

#include "engine/graphics/Camera.h"
#include "engine/scene/Node.h"
#include "render/CustomLight.h"
#include "render/CustomLightGIRuntimeLPVGenerator.h"
#include "render/CustomLightGIRuntimeOptimizationalProcessor.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightSSSRuntimeGenerator.h"
#include "render/CustomLightScreenAOGenerator.h"
#include "render/CustomLightScreenFakeReflectionGenerator.h"
#include "render/CustomLightScreenPassGenerator.h"
#include "render/CustomLightScreenSpaceReflectionGenerator.h"
#include "render/CustomLightScreenVolumeLightGenerator.h"
#include "render/LightBeam.h"
#include "render/OutlineManager.h"
#include "render/ScreenPostprocess.h"
#include "render/VolumeTransparency.h"

#include <nlohmann/json.hpp>

#include <array>

namespace SceneEffects {

namespace {

using AddPiece = void (*)(const Places& places, const Json& fields, const char* name);

struct Piece {
    const char* name;
    AddPiece add;
};

/// The fields are set before the component wakes, since generators read them when they are enabled.
template <class T>
void WithFields(const Handle<Node>& node, const Json& fields, const char* name) {
    node->SetActive(false);
    T::settingFields().Apply(*node->AddComponent<T>(), fields, name);
    node->SetActive(true);
}

/// A generator draws through a camera on its own node, whose parent is not moved.
template <class T>
void AsGenerator(const Places& places, const Json& fields, const char* name) {
    const Handle<Node> node = Node::Create(name, places.lightRoot);
    node->AddComponent<engine::Camera>()->setEnabled(false);
    WithFields<T>(node, fields, name);
}

/// A generator whose image an image effect of the scene's camera lays over the picture.
template <class T, class Effect>
void WithImageEffect(const Places& places, const Json& fields, const char* name) {
    AsGenerator<T>(places, fields, name);
    places.mainScene->AddComponent<Effect>();
}

/// A controller of the main scene's render, on the step's node. That node stays active: the fields are read while
/// it renders.
template <class T>
void OnMainScene(const Places& places, const Json& fields, const char* name) {
    T::settingFields().Apply(*Require(places.mainScene, "The main scene's node").AddComponent<T>(), fields, name);
}

/// A beam along the first of the scene's lights that has a volume light.
void AsBeam(const Places& places, const Json& fields, const char* name) {
    const Handle<Node> node = Node::Create(name, places.lightRoot);
    node->SetActive(false);
    const auto beam = node->AddComponent<LightBeam>();
    LightBeam::settingFields().Apply(*beam, fields, name);
    for (const Handle<CustomLight>& light : places.lightRoot->GetComponentsInChildren<CustomLight>(true)) {
        if (light->m_has_volume_light) {
            beam->light = light;
            break;
        }
    }
    node->SetActive(true);
}

/// One line a piece, in the order in which they are added.
constexpr std::array kPieces{
    Piece{"CustomLightGPassGenerator", AsGenerator<CustomLightGPassGenerator>},
    Piece{"CustomLightScreenPassGenerator", WithImageEffect<CustomLightScreenPassGenerator, CustomLightPostProcessVL>},
    Piece{"CustomLightScreenAOGenerator", AsGenerator<CustomLightScreenAOGenerator>},
    Piece{"CustomLightGIRuntimeOptimizationalProcessor", AsGenerator<CustomLightGIRuntimeOptimizationalProcessor>},
    Piece{"CustomLightSSSRuntimeGenerator", AsGenerator<CustomLightSSSRuntimeGenerator>},
    Piece{"CustomLightGIRuntimeLPVGenerator", AsGenerator<CustomLightGIRuntimeLPVGenerator>},
    Piece{"CustomLightScreenSpaceReflectionGenerator", AsGenerator<CustomLightScreenSpaceReflectionGenerator>},
    Piece{"CustomLightScreenFakeReflectionGenerator", AsGenerator<CustomLightScreenFakeReflectionGenerator>},
    Piece{"CustomLightScreenVolumeLightGenerator", AsGenerator<CustomLightScreenVolumeLightGenerator>},
    Piece{"LightBeam", AsBeam},
    Piece{"OutlineManager", AsGenerator<OutlineManager>},
    Piece{"VolumeTransparentController", OnMainScene<VolumeTransparentController>},
};

} // namespace

void Add(const Json& effects, const Places& places) {
    if (!effects.is_object())
        throw engine::FormatError("\"effects\" is an object keyed by the pieces' classes.");
    for (const auto& item : effects.items()) {
        const std::string& name = item.key();
        if (std::ranges::none_of(kPieces, [&](const Piece& piece) { return name == piece.name; }))
            throw engine::FormatError(fmt::format("\"effects\" names \"{}\", which is no piece of the scene.", name));
    }
    for (const Piece& piece : kPieces) {
        if (const auto fields = effects.find(piece.name); fields != effects.end())
            piece.add(places, *fields, piece.name);
    }
}

std::vector<std::string_view> Names() {
    std::vector<std::string_view> names;
    for (const Piece& piece : kPieces)
        names.emplace_back(piece.name);
    return names;
}

} // namespace SceneEffects
