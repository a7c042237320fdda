#include "host/commands/CaptureCommand.h"

#include "avatar/AvatarEx.h"
#include "avatar/BoneHashNameHelper.h"
#include "core/JsonValueUtil.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"
#include "host/ScreenCapturer.h"
#include "io/ASerialization.h"
#include "render/PlatformRenderDriver.h"
#include "tessil/api/capture.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"
#include "wardrobe/ECAvatarManager.h"

namespace SdkInvokes {

namespace {

/// From the centre of an eyeball to its pupil.
constexpr Vec3 kPupil{0, 0, 0.008f};

Vec2 ToViewport(const engine::Camera& camera, const AvatarEx& avatar, BoneHashNameHelper::Slot slot, Vec3 point) {
    const auto bone = avatar.mainBoneMap().find(BoneHashNameHelper::boneHashNameTable()[slot]);
    if (bone == avatar.mainBoneMap().end())
        throw engine::KeyNotFoundError(
            fmt::format("The avatar has no bone \"{}\".", BoneHashNameHelper::kBoneNames[slot]));
    return camera.WorldToViewportPoint(bone->second->TransformPoint(point));
}

void SavePhoto(AvatarEx& avatar, const engine::RenderTexture& photo, const engine::Camera& camera,
               const std::string& capturedPath, const std::string& sourcePath) {
    // This frame's animator has run but the body form is not yet applied over it, as it was in the photo.
    avatar.ForceUpdate();
    const Vec2 leftEye = ToViewport(camera, avatar, BoneHashNameHelper::LeftEye, kPupil);
    const Vec2 rightEye = ToViewport(camera, avatar, BoneHashNameHelper::RightEye, kPupil);
    const Vec2 nasion = ToViewport(camera, avatar, BoneHashNameHelper::Ref, Vec3(0));
    System_CaptureScreen_onNativeCaptureScreeenFinished(photo.nativeTexture(), nullptr, nasion.x, nasion.y, leftEye.x,
                                                        leftEye.y, rightEye.x, rightEye.y, false, capturedPath.c_str(),
                                                        sourcePath.c_str());
}

Ref<ADE::SkeletonDataEntity> LoadPose() {
    const std::optional<Bytes> file = engine::Resources::LoadBytes("SdkApp/Poses/ScreenCapturePoseSkeletonData");
    return file ? AIO::ASerialization::LoadFromBytes<ADE::SkeletonDataEntity>(*file) : nullptr;
}

} // namespace

void System_CaptureScreen::HandleInvoke(const Json& body) {
    const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::instance();
    if (!driver || !driver->externalFinalRT()) {
        TipCriticalErrorWindow::ShowMe({}, BootStringTable::Get("GeneralError"),
                                       TipCriticalErrorWindow::ActionType::QuitApp);
        return;
    }
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    if (!avatar || avatar->mainBoneMap().empty())
        return;

    const auto save = [avatar, capturedPath = JsonValueUtil::GetString(body, "capturedImagePathName"),
                       sourcePath = JsonValueUtil::GetString(body, "srcPhotoImagePathName")](
                          const Handle<engine::RenderTexture>& photo, const Handle<engine::Camera>& camera) {
        if (photo)
            SavePhoto(*avatar, *photo, *camera, capturedPath, sourcePath);
    };
    ScreenCapturer::CaptureAsAvatarPhoto(avatar, LoadPose(), false, save);
}

} // namespace SdkInvokes
