/*
 * Turns a light's data and switches into the global shader parameters and keywords of one numbered
 * slot. Both public methods go through the same writer and differ only in the name prefixes they
 * pass, so pixel and vertex slots carry the same fields. The light's kind is not stored but worked
 * out from the data at each write.
 */
#include "render/CustomLightData.h"

#include "engine/graphics/Shader.h"

namespace {

// The order of the tests matters: the flag marks a rectangle whatever its position holds, and a
// zero w means directional before the direction is looked at. Data left at its defaults therefore
// counts as directional.
std::string_view KindOf(const CustomLightData& data) {
    if (data.m_is_rect_light)
        return "RECT";
    if (data.m_position.w == 0)
        return "DIRECTIONAL";
    return Vec3(data.m_direction) == Vec3(0) ? "POINT" : "SPOT";
}

void WriteSlot(const CustomLightData& data, std::string_view prefix, std::string_view keywordPrefix, int slot,
               const CustomLightData::Switches& switches) {
    engine::ShaderState& globals = engine::Shader::globals();
    // The field stands between prefix and slot: "Position" of pixel slot 2 becomes
    // _CustomLightPixelPosition2.
    const auto name = [&](std::string_view field) { return fmt::format("{}{}{}", prefix, field, slot); };
    globals.SetInt(name("InUsing"), switches.inUsing);
    globals.SetInt(name("IsShadowLight"), switches.isShadowLight);
    globals.SetInt(name("HasVolumeLight"), switches.hasVolumeLight);
    globals.SetInt(name("HasSpecular"), switches.hasSpecular);
    globals.SetInt(name("HasDiffusion"), switches.hasDiffusion);
    globals.SetColor(name("ColorCenter"), data.m_color_center);
    globals.SetColor(name("ColorInner"), data.m_color_inner);
    globals.SetColor(name("ColorOuter"), data.m_color_outer);
    globals.SetVector(name("SpotParams0"), data.m_spot_params0);
    globals.SetVector(name("SpotParams1"), data.m_spot_params1);
    globals.SetVector(name("Position"), data.m_position);
    globals.SetVector(name("Direction"), data.m_direction);
    globals.SetVector(name("Attenuation"), data.m_attenuation);
    globals.SetFloat(name("Intensity"), data.m_Intensity);
    globals.SetFloat(name("Size"), data.m_size);
    globals.SetInt(name("IsRectLight"), data.m_is_rect_light);
    globals.SetVector(name("Tangent"), data.m_tangent);
    globals.SetFloat(name("SourceRadius"), data.m_source_radius);
    globals.SetFloat(name("SourceLength"), data.m_source_length);
    globals.SetTexture(name("SourceTexture"), data.m_source_texture);

    // All four keywords are written each time, so a slot that turns from spot to point drops
    // _KEYWORD_PIXEL2_SPOT as _KEYWORD_PIXEL2_POINT comes on. A slot not in use has none of them
    // on.
    for (const std::string_view kind : {"DIRECTIONAL", "POINT", "SPOT", "RECT"})
        globals.SetKeyword(fmt::format("{}{}_{}", keywordPrefix, slot, kind), switches.inUsing && kind == KindOf(data));
}

} // namespace

void CustomLightData::setToMaterialsPixelLight(int slot, const Switches& switches) const {
    WriteSlot(*this, "_CustomLightPixel", "_KEYWORD_PIXEL", slot, switches);
}

void CustomLightData::setToMaterialsVertexLight(int slot, const Switches& switches) const {
    WriteSlot(*this, "_CustomLightVertex", "_KEYWORD_VERTEX", slot, switches);
}
