/*
 * Writes the chosen hair colour and brightness into a material's shader properties. DyeFor picks
 * the colour and the parameter set by the shader's name, and SetColor and SetBrightness both start
 * from it. PresetParams goes the other way and reads a preset material into the JSON form that
 * SetColor takes. Both directions walk the same name lists, which keeps them in step.
 */
#include "hair/HairColoring.h"

#include "core/JsonValueUtil.h"
#include "engine/graphics/Material.h"
#include "hair/HairParam.h"

#include <algorithm>
#include <sstream>

namespace HairColoring {

namespace {

using engine::Material;

constexpr std::array kExtraFloats{
    "_AdjustAlbedoBlendValue1",         "_AdjustAlbedoBlendValue2",
    "_AdjustAlbedoColorGradationBlack", "_AdjustAlbedoColorGradationHalftone",
    "_AdjustAlbedoColorGradationWhite", "_SpecularIntensityMultiple",
};
// A name added here must also be in parameter sets that are already stored, as SetColor throws
// when a colour is missing.
constexpr std::array kExtraColors{
    "_AdjustAlbedoBlendColor", "_SpecularColor",     "_AnisoColor",     "_AnisoColorSecondary",
    "_EmissionColor",          "_ShadowColor",       "_SSSColor1",      "_SSSColor2",
    "_SSSMultiplyColor1",      "_SSSMultiplyColor2", "_RimColorBegin1", "_RimColorEnd1",
};
constexpr std::array kLuminanceBounds{"_FinishCorrectHSBLuminanceMin", "_FinishCorrectHSBLuminanceMax"};

bool ShaderNameHas(const Material& material, std::string_view text) {
    return material.shader() && material.shader()->name().find(text) != std::string::npos;
}

struct Dye {
    Color color;
    /// Null for a material that is not on one of the two hair shaders.
    const Json* extraParams;
};

// The pointer leads into hairParam, so the result must not outlive it. A null pointer means no
// hair shader; a pointer to a null Json means a hair shader without extra parameters, whose
// material still keeps its own alpha.
Dye DyeFor(const Material& material, const HairParam& hairParam) {
    if (ShaderNameHas(material, "ECAvatarHairTwice"))
        return {hairParam.GetHairColor(), &hairParam.extraParams};
    if (ShaderNameHas(material, "ECAvatarHairTransparent"))
        return {hairParam.matTRgbaColor, &hairParam.matTExtraParams};
    return {hairParam.GetHairColor(), nullptr};
}

Color parseColor(const Json& extraParams, const char* key) {
    std::istringstream text(JsonValueUtil::GetString(extraParams, key));
    // Under a locale with decimal commas the separators could be read as part of the numbers.
    text.imbue(std::locale::classic());
    Color color{0};
    std::string commas(3, ' ');
    text >> color.r >> commas[0] >> color.g >> commas[1] >> color.b >> commas[2] >> color.a;
    // The separators overwrite the spaces in commas, so 1;0;0;1 fails the comparison, 1,0,0 fails
    // the stream and 1,0,0,1,1 leaves something for more. Trailing blanks pass.
    if (char more = 0; !text || commas != ",,," || text >> more)
        throw engine::FormatError(std::string("The hair's ") + key + " is not four numbers");
    return color;
}

void SetHairColorRGB(Material& material, const Vec3& rgb, const Json& extraParams) {
    material.SetColor("_MainColor", Color(rgb, material.GetColor("_MainColor").a));
    if (extraParams.is_null())
        return;
    for (const char* name : kExtraFloats)
        material.SetFloat(name, JsonValueUtil::GetFloat(extraParams, name));
    for (const char* name : kExtraColors)
        material.SetColor(name, parseColor(extraParams, name));
}

} // namespace

void SetColor(Material& material, const HairParam& hairParam) {
    const Dye dye = DyeFor(material, hairParam);
    if (dye.extraParams)
        SetHairColorRGB(material, dye.color, *dye.extraParams);
    else
        material.SetColor("_MainColor", dye.color);
}

void SetBrightness(Material& material, const HairParam& hairParam) {
    const Json* extraParams = DyeFor(material, hairParam).extraParams;
    if (!extraParams)
        return;
    const float min = JsonValueUtil::GetFloat(*extraParams, kLuminanceBounds[0]);
    const float max = JsonValueUtil::GetFloat(*extraParams, kLuminanceBounds[1]);
    material.SetFloat("_FinishCorrectHSBLuminance", LuminanceCorrection(hairParam.brightness, min, max));
}

Json PresetParams(const Material& preset) {
    Json params = Json::object();
    // The two arrays differ in length and hence in type; spans give the braced list one element
    // type.
    for (const auto& names :
         {std::span<const char* const>(kExtraFloats), std::span<const char* const>(kLuminanceBounds)}) {
        for (const char* name : names)
            params[name] = preset.GetFloat(name);
    }
    for (const char* name : kExtraColors)
        params[name] = ColorText(preset.GetColor(name));
    return params;
}

std::string ColorText(const Color& color) {
    return fmt::format("{:.7g},{:.7g},{:.7g},{:.7g}", color.r, color.g, color.b, color.a);
}

float LuminanceCorrection(float brightness, float min, float max) {
    // With min -0.2 and max 0.2, a brightness of 0.75 makes the slider 0.5 and the result -0.1;
    // 0.25 makes them -0.5 and 0.1.
    const float slider = std::clamp(2 * brightness - 1, -1.0f, 1.0f);
    return slider >= 0 ? min * slider : max * -slider;
}

bool IsOrderIndependent(const Material& material) {
    return ShaderNameHas(material, "OIT");
}

} // namespace HairColoring
