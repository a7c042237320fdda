/*
 * Holds the standard positions of the bones and finds a bone's full path by its name alone. The
 * hierarchy is written as short chains, which MakePaths expands for both sides and AddChain joins
 * into one map from name to path. PathOf builds that map on its first call and only searches it
 * afterwards. Since the name is the key, a bone name can stand for one place in the skeleton only.
 */
#include "shaping/BodyFormBones.h"

#include "engine/base/Error.h"

#include <fmt/format.h>

#include <map>

namespace BodyFormBones {

namespace {

using BodyProportions::Coefficients;

// Positions are relative to the parent, so stretching one bone also moves everything below it. An
// entry without a third value keeps a null stretch, which means that the height leaves its
// position alone. The bones of the torso take Rb, those of the legs Rl, and globalscale, at the
// top of the chains, takes the hip factor Rhi.
const BaseBone kBaseBones[] = {
    {"HeadLine", {-0.02843006f, -0.003998596f, 0}, &Coefficients::Rneu},
    {"Head_crash1", {0, 0, 0}},
    {"Neck1", {-0.08058429f, 0, 0}, &Coefficients::Rne},
    {"Neck", {0, 0, 0}},
    {"Pelvis_low", {-0.04813706f, 0.0006618958f, 0}, &Coefficients::Rb},
    {"Spine", {0, 0, 0}},
    {"Spine1", {-0.1241884f, 0, 0}, &Coefficients::Rb},
    {"Spine2", {-0.1146878f, 0, 0}, &Coefficients::Rb},
    {"Spine3", {-0.1930878f, 0, 0}, &Coefficients::Rb},
    {"Chest", {-0.05897567f, -0.02244876f, 0}, &Coefficients::Rb},
    {"WaistLine", {-0.02139148f, -0.04061042f, 0}, &Coefficients::Rb},
    {"LeftLeg_up", {-0.1787446f, 0.0001184869f, -0.0001893992f}, &Coefficients::Rl},
    {"LeftLeg", {-0.4008677f, 0, 0}, &Coefficients::Rl},
    {"LeftLeg_down", {-0.1998576f, 0, 0}, &Coefficients::Rl},
    {"RightLeg_up", {-0.1787442f, 0.0001184577f, 0.0001893554f}, &Coefficients::Rl},
    {"RightLeg", {-0.4008675f, 0, 0}, &Coefficients::Rl},
    {"RightLeg_down", {-0.1998573f, 0, 0}, &Coefficients::Rl},
    {"LeftFoot_rotate", {-0.4744051f, 0, 0}, &Coefficients::Rl},
    {"LeftFootLine", {0, 0, -0.03698197f}},
    {"LeftFoot", {0.002989877f, 0.1017499f, 0.04131673f}},
    {"LeftFoot_arch", {0, 0, 0}},
    {"RightFoot_rotate", {-0.4744053f, 0, 0}, &Coefficients::Rl},
    {"RightFootLine", {0, 0, -0.036982f}},
    {"RightFoot", {-0.002990086f, 0.1017503f, 0.04131661f}},
    {"RightFoot_arch", {0, 0, 0}},
    {"globalscale", {0, 0.9358003f, 0.003573435f}, &Coefficients::Rhi},
    {"NeckLine", {-0.04041354f, -0.01509224f, 0}},
    {"LeftBreast", {-0.004238918f, -0.04281929f, -0.06843f}},
    {"RightBreast", {-0.004238836f, -0.0428193f, 0.06843f}},
    {"HipsLine", {0, -0.03713807f, -0.01443786f}},
    {"LeftArm_up", {-0.1214101f, -0.0007286079f, 0.0004160103f}},
    {"LeftArm_up1", {-0.2484404f, -0.0007286079f, 0.0004160103f}},
    {"LeftForeArm", {-0.2996492f, -0.001374218f, 0.0007876285f}},
    {"LeftArm_low", {-0.07493296f, 0, 0}},
    {"LeftArm_low1", {-0.1654405f, 0, 0}},
    {"LeftHand", {-0.2389021f, 0, 0}},
    {"RightArm_up", {0.1214099f, 0.0007297978f, -0.0004160827f}},
    {"RightArm_up1", {0.2484412f, 0.0007309747f, -0.0004161023f}},
    {"RightForeArm", {0.2996503f, 0.001379744f, -0.0007876931f}},
    {"RightArm_low", {0.07493237f, 0, 0}},
    {"RightArm_low1", {0.1654399f, 0, 0}},
    {"RightHand", {0.238901f, 0, 0}},
    {"LeftShoulder", {-0.02041916f, 0, 0}},
    {"RightShoulder", {0.0204192f, 0, 0}},
    {"Root", {0, 0, 0}},
    {"cloth_up", {0, 0, 0}},
    {"cloth_down", {0, 0, 0}},
};

/// Each bone is the parent of the next. A chain begins at a bone of an earlier one; "{0}" is Left or Right.
constexpr std::string_view kChains[] = {
    "globalscale/Hips/Pelvis_low/Spine/Spine1/Spine2/Spine3/Neck/Neck1/HeadLine/Head_crash1",
    "Hips/cloth_up",
    "Hips/cloth_down",
    "Hips/Pelvis_up/HipsLine",
    "Spine1/WaistLine",
    "Spine2/Chest/{0}Breast",
    "Neck/NeckLine",
    "Spine3/Shoulder/{0}Shoulder/{0}Arm/{0}ForeArm/{0}Hand",
    "{0}Arm/{0}Arm_up",
    "{0}Arm/{0}Arm_up1",
    "{0}ForeArm/{0}Arm_low",
    "{0}ForeArm/{0}Arm_low1",
    "Pelvis_up/{0}UpLeg/{0}Leg/{0}Foot_rotate/{0}Foot_sole/{0}FootLine/{0}Foot/{0}Foot_arch",
    "{0}UpLeg/{0}Leg_up",
    "{0}Leg/{0}Leg_down",
};

using Paths = std::map<std::string, std::string, std::less<>>;

// A name that is already known yields its stored path, and the chain goes on from there:
// "Hips/cloth_up" finds "globalscale/Hips" and adds "globalscale/Hips/cloth_up". An unknown first
// name would start a new root, so the chain that introduces a bone must come before those that
// branch off it.
void AddChain(std::string_view chain, Paths& paths) {
    std::string path;
    while (!chain.empty()) {
        const std::string name(chain.substr(0, chain.find('/')));
        // The last name has no slash after it, so the length to remove is capped at what is left.
        chain.remove_prefix(std::min(name.size() + 1, chain.size()));
        path = paths.try_emplace(name, path.empty() ? name : path + "/" + name).first->second;
    }
}

Paths MakePaths() {
    Paths paths;
    // The second pass meets the shared bones again, and try_emplace leaves their paths as they
    // are. A chain without "{0}" simply ignores the side.
    for (const char* side : {"Left", "Right"}) {
        for (const std::string_view chain : kChains)
            AddChain(fmt::format(fmt::runtime(chain), side), paths);
    }
    return paths;
}

} // namespace

std::span<const BaseBone> baseBones() {
    return kBaseBones;
}

std::string PathOf(std::string_view name) {
    // Built once and never destroyed, so the map can still be used while other static objects are
    // being torn down.
    static const Paths& kPaths = *new Paths(MakePaths());
    const auto entry = kPaths.find(name);
    if (entry == kPaths.end())
        throw engine::KeyNotFoundError(fmt::format("The body form has no bone {}.", name));
    return entry->second;
}

} // namespace BodyFormBones
