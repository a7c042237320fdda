#pragma once

/// The scene layers to which the render pipeline gives a meaning.
namespace RenderLayers {

inline constexpr int kDefault = 0;
inline constexpr int kOrderIndependent = 12;
/// See-through volume shapes, which the main scene draws apart and lays over the rest.
inline constexpr int kVolume = 13;
/// Copies of avatar parts that a camera of their own draws over the presented frame.
inline constexpr int kHighlight = 14;
/// Skin, whose light the scattering pass spreads.
inline constexpr int kSubsurface = 17;
inline constexpr int kGlowScene = 21;
inline constexpr int kGlowAndBloom = 22;
inline constexpr int kMainInterface = 26;
inline constexpr int kWorldOverlay = 27;
/// What a mirror does not show, such as the backdrop, which lies behind everything.
inline constexpr int kUnmirrored = 29;
/// No camera shows it.
inline constexpr int kHiddenInterface = 30;

/// The culling mask that shows one layer.
constexpr int Mask(int layer) {
    return 1 << layer;
}

} // namespace RenderLayers
