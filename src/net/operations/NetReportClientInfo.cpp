#include "net/operations/NetReportClientInfo.h"

#include "content/assets/AssetManager.h"
#include "core/Json.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/platform/Device.h"
#include "io/Stream.h"
#include "net/schema/ECDef.h"
#include "wardrobe/ECUser.h"

#include <fmt/chrono.h>
#include <nlohmann/json.hpp>

namespace {

std::string DescribeDevice() {
    namespace Device = engine::Device;
    namespace Gpu = engine::GraphicsDevice;
    const Json info = {
        {"deviceName", Device::deviceName()},
        {"deviceUniqueIdentifier", Device::deviceUniqueIdentifier()},
        {"graphicsDeviceName", Gpu::name()},
        // OpenGL ES has no number for a GPU, and a phone's GPU has no memory of its own.
        {"graphicsDeviceID", "0"},
        {"graphicsMemorySize", std::to_string(Device::systemMemorySize())},
        {"graphicsShaderLevel", std::to_string(Gpu::shaderLevel())},
        {"supportedRenderTargetCount", std::to_string(Gpu::supportedRenderTargetCount())},
        {"operatingSystem", Device::operatingSystem()},
        {"processorType", Device::processorType()},
        {"processorCount", std::to_string(Device::processorCount())},
    };
    return info.dump();
}

} // namespace

std::string NetReportClientInfo::clientInfoFilePath() {
    return AssetManager::persistDir() + "/clientInfo.txt";
}

Ref<AIO::Stream> NetReportClientInfo::BuildMessage() {
    const std::string roleId = ECUser::lastLoginData().roleId;
    auto body = com::corvantad::qn::ReportClientInfo::CreateBuilder();
    return WriteToStream(body.SetRoleId(roleId.empty() ? "unknown" : roleId).SetInfo(DescribeDevice()).Build());
}

void NetReportClientInfo::OnResponsed(ErrorCode errorCode, AIO::Stream& /*response*/) {
    if (errorCode != ErrorCode::OK)
        return;
    const std::string now = fmt::format("{:%Y-%m-%d %H:%M:%S}", fmt::localtime(std::time(nullptr)));
    MakeRef<AIO::Stream>(Bytes(now.begin(), now.end()), AIO::ReadWriteMode::Read)->SaveToFile(clientInfoFilePath());
}
