/*
 * Holds a hair's colour either as hue and brightness or as plain RGBA, along with JSON parameters
 * for the main and the transparent material. The value of colorSapce decides which fields count:
 * GetHairColor computes the colour through CalculateColor and FromHsv in one case and returns the
 * stored one in the other. WriteTo and ReadFrom follow the same choice, so their field order must
 * change together.
 */
#include "hair/HairParam.h"

#include "core/JsonValueUtil.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

Json DefaultMainParams() {
    return {
        {"_AdjustAlbedoBlendColor", "0.0,0.0,0.,0.8509804"},
        {"_AdjustAlbedoBlendValue1", 0},
        {"_AdjustAlbedoBlendValue2", 0},
        {"_AdjustAlbedoColorGradationBlack", 0},
        {"_AdjustAlbedoColorGradationHalftone", 0.5},
        {"_AdjustAlbedoColorGradationWhite", 1},
        {"_SpecularColor", "1.0,1.0,1.0,1.0"},
        {"_SpecularIntensityMultiple", 1},
        {"_AnisoColor", "0.5137255,0.89411765,1.0,1.0"},
        {"_AnisoColorSecondary", "1.0,0.7789623,0.6650944,1.0"},
        {"_EmissionColor", "0.0,0.0,0.0,0.0"},
        {"_ShadowColor", "0.1792453,0.03466536,0.03466536,0.92941177"},
        {"_SSSColor1", "0.18867922,0.08454965,0.08454965,0.16470589"},
        {"_SSSColor2", "0.0,0.0,0.0,0.0"},
        {"_SSSMultiplyColor1", "0.0,0.,0.0,0.0"},
        {"_SSSMultiplyColor2", "0.0,0.0,0.0,0.0"},
        {"_RimColorBegin1", "0.0,0.6455698,1.0,1.0"},
        {"_RimColorEnd1", "0.990566,0.6574015,0.4251958,1.0"},
        {"_FinishCorrectHSBLuminanceMin", "-0.2"},
        {"_FinishCorrectHSBLuminanceMax", "0.2"},
    };
}

// Only the shadow colour changes in value; the other two texts parse to the same numbers as in the
// main set.
Json DefaultTransparentParams() {
    Json params = DefaultMainParams();
    params["_AdjustAlbedoBlendColor"] = "0.0,0.0,0.0,0.8509804";
    params["_ShadowColor"] = "0.18039216,0.03529412,0.03529412,0.92941177";
    params["_SSSMultiplyColor1"] = "0.0,0.0,0.0,0.0";
    return params;
}

void WriteParams(AIO::ABinaryWriter& writer, const Json& params) {
    // Null is stored as an empty string, which ReadParams turns back into null.
    writer.Write(params.is_null() ? std::string() : params.dump());
}

Json ReadParams(AIO::ABinaryReader& reader) {
    const std::string text = reader.ReadString();
    if (text.empty())
        return {};
    Json params = JsonValueUtil::Parse(text);
    if (!params.is_object())
        throw engine::InvalidCastError("The material parameters of a hair colour are no JSON object.");
    return params;
}

// Hue 30 with full saturation and value has within at 0.5, so rising is 128 in sector 0: (255,
// 128, 0).
Color32 FromHsv(double hueDegrees, double saturation, double value) {
    const double sixths = hueDegrees / 60;
    const double within = sixths - std::floor(sixths);
    const auto channel = [&](double dimming) {
        return static_cast<std::uint8_t>(std::nearbyint(value * 255 * (1 - dimming * saturation)));
    };
    const std::uint8_t high = channel(0), low = channel(1), falling = channel(within), rising = channel(1 - within);
    const std::array<Color32, 6> sectors{{{high, rising, low, 255},
                                          {falling, high, low, 255},
                                          {low, high, rising, 255},
                                          {low, falling, high, 255},
                                          {rising, low, high, 255},
                                          {high, low, falling, 255}}};
    // The result of fmod keeps the sign, hence the added 6: hue -30 has the floor -1 and lands in
    // sector 5.
    return sectors[(static_cast<int>(std::fmod(std::floor(sixths), 6)) + 6) % 6];
}

} // namespace

// Up to a brightness of 0.5 the colour rises from near black to the pure hue; above that it pales
// towards a bluish white. For a hue from 0 to 1, brightness 0 gives (6, 6, 6) and 1 gives (231,
// 240, 255).
Color32 HairParam::CalculateColor(float hueSlider, float brightnessSlider) {
    constexpr float kDarkestValue = 0.02353f;
    constexpr float kWhiteningStart = 0.95f;
    constexpr float kWhiteHue = 0.6027778f;
    constexpr float kWhiteSaturation = 0.09411765f;
    constexpr float kEndOfReds = 0.083333336f;

    // Both come from files.
    float hue = std::isfinite(hueSlider * 360) ? hueSlider : 0;
    // The hue was tested after scaling because a finite one can still overflow when multiplied by
    // 360.
    const float brightness = std::isnan(brightnessSlider) ? 0 : engine::Clamp01(brightnessSlider);

    float value = 1;
    float saturation = 2 * std::min(brightness, 1 - brightness);
    if (brightness <= 0.5f) {
        value = std::clamp(1 - std::sin((0.5f - brightness) * engine::kPi), kDarkestValue, 1.0f);
    } else if (brightness > kWhiteningStart) {
        // Runs from 0 to 1 over the last twentieth. At 0.975 it is 0.5, so a hue of 0.05 goes from
        // 1.05 halfway to 0.6027778, about 0.826.
        const float whitening = (brightness - kWhiteningStart) * 20;
        // The 0.1 continues 2 * (1 - 0.95) from above, so the saturation does not jump where
        // whitening starts.
        saturation = engine::Lerp(0.1f, kWhiteSaturation, whitening);
        // Reds turn through magenta, so that they never pass through green.
        hue = hue >= kEndOfReds ? engine::Lerp(hue, kWhiteHue, whitening)
                                : std::fmod(engine::Lerp(hue + 1, kWhiteHue, whitening), 1.0f);
    }
    return FromHsv(hue * 360, saturation, value);
}

void HairParam::Reset() {
    // Passes the object's own colours, so both survive, but the colour space becomes RGBA even if
    // it was HB.
    SetRGBAColor(rgbaColor, DefaultMainParams(), matTRgbaColor, DefaultTransparentParams());
}

void HairParam::SetRGBAColor(const Color& rgba, Json params, const Color& tRgba, Json tParams) {
    colorSapce = ColorSpace::RGBA;
    rgbaColor = rgba;
    extraParams = std::move(params);
    matTRgbaColor = tRgba;
    matTExtraParams = std::move(tParams);
}

Color HairParam::GetHairColor() const {
    switch (colorSapce) {
    case ColorSpace::HB: return Color(CalculateColor(hue, brightness)) / 255.0f;
    case ColorSpace::RGBA: return rgbaColor;
    }
    // ReadFrom takes any number as the colour space; an unknown one ends here as opaque black.
    return {0, 0, 0, 1};
}

// Writes the full layout, which ReadFrom expects from version 2 on. Under HB the transparent
// colour is left out.
void HairParam::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.Write(static_cast<std::int32_t>(colorSapce));
    if (colorSapce == ColorSpace::HB) {
        writer.Write(hue);
        writer.Write(brightness);
    } else if (colorSapce == ColorSpace::RGBA) {
        writer.Write(rgbaColor);
        writer.Write(brightness);
    }
    WriteParams(writer, extraParams);
    if (colorSapce == ColorSpace::RGBA)
        writer.Write(matTRgbaColor);
    WriteParams(writer, matTExtraParams);
}

void HairParam::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) {
    colorSapce = static_cast<ColorSpace>(reader.ReadInt32());
    if (colorSapce == ColorSpace::HB) {
        hue = reader.ReadSingle();
        brightness = reader.ReadSingle();
    } else if (colorSapce == ColorSpace::RGBA) {
        rgbaColor = reader.ReadColor();
        brightness = reader.ReadSingle();
    }
    // Version 1 adds the main parameters and version 2 the transparent ones. Fields that the
    // stream lacks keep the values they had.
    if (header.ver >= 1)
        extraParams = ReadParams(reader);
    if (header.ver >= 2) {
        if (colorSapce == ColorSpace::RGBA)
            matTRgbaColor = reader.ReadColor();
        matTExtraParams = ReadParams(reader);
    }
}
