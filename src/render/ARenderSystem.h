#pragma once

#include "core/Types.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Material;
}

namespace AIO {
/// How demanding the content is that a device asks for.
enum class ResourceTechniqueLevel : std::int32_t { Lowest, Medium, Full };
} // namespace AIO

/// Starts the rendering: grades the GPU, fits the lighting to the grade, and starts tessil's render system.
namespace ARenderSystem {

enum class RenderApiType { Invalid, Win_D3D11, Android_Gles3, IOS_Metal, OSX_Metal, Num };
enum class GPUGrade { Low, Medium, High };

struct RenderApiTrait {
    std::string_view programMiddleName;
    std::string_view resourcePostName;
};

/// By RenderApiType.
inline constexpr std::array<RenderApiTrait, 5> apiTraits{
    {{"_invalid_", "_"}, {"_dxbc_", "_w32"}, {"_essl_", "_agl3"}, {"_metal_", "_iosm"}, {"_metalsrc_", "_osxm"}}};
/// By AIO::ResourcePlatform.
inline constexpr std::array<std::string_view, 5> resourcePlatformNames{"", "w32", "agl3", "iosm", "osxm"};
/// By AIO::ResourceTechniqueLevel.
inline constexpr std::array<std::string_view, 3> resourceTechniqueLevelNames{"t0", "t1", "t2"};

/// At every start-up, after tessil has started and with the scene in place.
void Initialize();
/// Whether tessil's render system is ready.
bool isInitialized();

/// A GPU that no rule knows is High, with the level Lowest.
GPUGrade gpuGrade();
AIO::ResourceTechniqueLevel techniqueLevel();
/// `name` with the suffix of the render API.
std::string GetResourceNameByPlatform(std::string_view name);

/// Called for every material that is loaded or built. The grade reaches the shaders as a global keyword, so no material
/// needs changing.
inline void UpdateGpuGrade(const Handle<engine::Material>& /*material*/) {}

/// The grade that a device name stands for; none when no rule applies.
std::optional<GPUGrade> GradeOfGpu(std::string_view deviceName);
float ColorTemperatureOf(std::string operatingSystem);

} // namespace ARenderSystem
