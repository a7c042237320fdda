#pragma once

#include "core/Json.h"
#include "core/Types.h"

#include <string>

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

/// The extra parameters that a colour preset gives a hair's material: the colours as text, the numbers as numbers.
Json PresetParams(const engine::Material& preset);
/// "r,g,b,a", each in the general format with up to seven significant digits.
std::string ColorText(const Color& color);

/// `max` at a brightness of 0, nothing at 0.5 and `min` at 1.
float LuminanceCorrection(float brightness, float min, float max);
/// Whether the material is drawn through the per-pixel lists.
bool IsOrderIndependent(const engine::Material& material);

} // namespace HairColoring
