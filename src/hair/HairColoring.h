#pragma once

class HairParam;

namespace engine {
class Material;
}

/// Gives a hair's material what the user chose. The name of its shader says which of the two sets of parameters it
/// takes; any other material takes only the colour.
namespace HairColoring {

/// Throws FormatError when extra parameters lack a colour or have a malformed one.
void SetColor(engine::Material& material, const HairParam& hairParam);
void SetBrightness(engine::Material& material, const HairParam& hairParam);

/// `max` at a brightness of 0, nothing at 0.5 and `min` at 1.
float LuminanceCorrection(float brightness, float min, float max);
/// Whether the material is drawn through the per-pixel lists.
bool IsOrderIndependent(const engine::Material& material);

} // namespace HairColoring
