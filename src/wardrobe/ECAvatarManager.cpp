#include "wardrobe/ECAvatarManager.h"

#include "avatar/AvatarEx.h"
#include "avatar/AvatarHelper.h"
#include "avatar/animation/ECAnimationManager.h"
#include "avatar/parts/AvatarClothesPart.h"
#include "core/ModuleShutdown.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/scene/Node.h"
#include "shaping/BodilyFormAdjuster.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/ECUser.h"

#include <algorithm>
#include <cmath>

namespace ECAvatarManager {
namespace {

constexpr const char* kMainAvatarName = "MainAvatar";
constexpr const char* kIdleOptions = "bzzl";
constexpr int kInitialCup = 2;

struct Registry {
    std::map<std::string, Handle<AvatarEx>> _Avatars;
    /// Not in the map before its first load.
    Handle<AvatarEx> _MainAvatar;
    std::uint64_t _MainLoads = 0;
};

Registry& registry() {
    return Global<Registry>();
}

Handle<AvatarEx> CreateAvatar(std::string name) {
    return Node::Create(std::move(name))->AddComponent<AvatarEx>();
}

/// Forgotten first: clearing runs the callbacks of unfinished builds, which may come back here.
void DestroyAvatar(Handle<AvatarEx> avatar) {
    std::erase_if(registry()._Avatars, [&avatar](const auto& entry) { return entry.second == avatar; });
    if (!avatar)
        return;
    if (avatar == registry()._MainAvatar) {
        AvatarData::dirtyMembers().Reset();
        registry()._MainAvatar = nullptr;
    }
    const Handle<Node> node = avatar->node();
    avatar->Clear();
    engine::DestroyImmediate(node);
    // Before the next load makes textures of its own.
    engine::GraphicsDevice::ReleaseDeletedAtFrameEnd();
}

void MakeMain(const Handle<AvatarEx>& avatar) {
    DestroyAvatar(registry()._MainAvatar);
    registry()._MainAvatar = avatar;
    avatar->node()->setName(kMainAvatarName);
    avatar->setIsMainAvatar(true);
}

Handle<AvatarEx> FindOrRegister(const std::string& avatarId, bool isMain) {
    if (isMain)
        ++registry()._MainLoads;
    if (const Handle<AvatarEx> main = registry()._MainAvatar;
        isMain && main && !main->avatarId().empty() && main->avatarId() != avatarId)
        DestroyAvatar(main);

    Handle<AvatarEx> avatar = GetAvatar(avatarId);
    if (!avatar) {
        avatar = isMain ? mainAvatar() : CreateAvatar("Avatar_" + avatarId);
        avatar->setAvatarId(avatarId);
        registry()._Avatars[avatarId] = avatar;
    }
    if (isMain && avatar != registry()._MainAvatar)
        MakeMain(avatar);
    return avatar;
}

void StartIdling(const Handle<AvatarEx>& avatar) {
    if (!avatar->GetAnimationManager())
        AvatarHelper::LoadAndSetAnimationManager(avatar, "clipSet", "eyesClipSet", kIdleOptions);
    if (const auto manager = std::dynamic_pointer_cast<ECGeneralAnimationManager>(avatar->GetAnimationManager()))
        manager->SetOptions(AvatarHelper::LoadOptionsFromResources(kIdleOptions));
    avatar->ForceUpdate();
}

/// The value comes from a server, so it may be one that no int can hold.
int Truncate(float value) {
    constexpr float kLimit = 1e6f;
    return std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

void SetInitialBodyForm(const AvatarEx& avatar, AvatarData& document) {
    constexpr float kMillimetresPerCentimetre = 10;
    const ADE::AvatarPrimaryDataEntity& primary = *document.primaryData();
    BodilyFormAdjuster& adjuster = Require(avatar.bodilyFormAdjuster(), "The body form adjuster");
    adjuster.setParamHW(Truncate(primary.initHeight() * kMillimetresPerCentimetre), Truncate(primary.initWeight()));
    adjuster.setParamValue(EBodilyFormAdjustType::EBFAT_Bra, kInitialCup);
    document.setBodilyFormParam(adjuster.getBodilyFormParam());
}

/// False when the avatar has gone or cannot be built.
bool ShowContent(const ResultBoxPtr& resultBox, const Handle<AvatarEx>& avatar, const Ref<AvatarContent>& content) {
    if (!avatar)
        return false;
    const Ref<AvatarData> document = content->avatarData();
    if (avatar == registry()._MainAvatar)
        ECUser::instance().curRole().RebuildRoleAvatar(document, content);
    ShowAvatar(resultBox, avatar, document);
    if (!resultBox->hasError())
        return bool(avatar);
    // Some fields are read only by the build. Served again as it is, the content would fail every later load of the
    // avatar, however the server's data have been mended.
    if (const ContentBase::StatePtr state = content->state())
        state->SetNotAvailableForAnyReason();
    // Left with the document, a half-built avatar would pass for a shown one at the next load.
    if (avatar)
        avatar->Clear();
    return false;
}

} // namespace

Handle<AvatarEx> mainAvatar() {
    if (!registry()._MainAvatar && !ModuleShutdown::isShutdowning())
        MakeMain(CreateAvatar(kMainAvatarName));
    return registry()._MainAvatar;
}

Handle<AvatarEx> GetAvatar(const std::string& avatarId) {
    const auto found = registry()._Avatars.find(avatarId);
    return found != registry()._Avatars.end() ? found->second : nullptr;
}

std::uint64_t mainLoads() {
    return registry()._MainLoads;
}

void SetMainAvatarId(const std::string& newId) {
    const Handle<AvatarEx> main = mainAvatar();
    if (!main)
        return;
    if (main->avatarId() != newId && !main->avatarId().empty()) {
        // Whatever was shown under the new id could no longer be reached.
        DestroyAvatar(GetAvatar(newId));
        std::erase_if(registry()._Avatars, [&main](const auto& entry) { return entry.second == main; });
        if (!newId.empty())
            registry()._Avatars[newId] = main;
    }
    main->setAvatarId(newId);
    if (main->avatarData())
        main->avatarData()->setAvatarId(newId);
}

bool RemoveAvatar(const std::string& avatarId) {
    if (const Handle<AvatarEx> avatar = GetAvatar(avatarId)) {
        DestroyAvatar(avatar);
        return true;
    }
    if (avatarId.empty())
        DestroyAvatar(registry()._MainAvatar);
    else
        Log::Error("Remove Avatar failed. id: {}", avatarId);
    return false;
}

void LoadAndShowMainAvatar(const ResultBoxPtr& resultBox, bool reloadAvatarData, std::function<void(bool)> callback) {
    const ECUser::LoginData login = ECUser::lastLoginData();
    LoadAndShowAvatar(resultBox, AvatarContent::AppData(login.roleId), login.lastAvatarId, true, reloadAvatarData,
                      [callback = std::move(callback)](const Handle<AvatarEx>& avatar) { callback(bool(avatar)); });
}

void LoadAndShowAvatar(const ResultBoxPtr& resultBox, const AvatarContent::AppData& appData,
                       const std::string& avatarId, bool isMainAvatar, bool reloadAvatarData,
                       std::function<void(const Handle<AvatarEx>&)> callback) {
    if (avatarId.empty() || ModuleShutdown::isShutdowning())
        return callback(nullptr);
    const Handle<AvatarEx> avatar = FindOrRegister(avatarId, isMainAvatar);
    const auto loaded = [resultBox, avatar, isMainAvatar,
                         callback = std::move(callback)](const Ref<AvatarContent>& content) {
        if (!content)
            return callback(nullptr);
        const Ref<AvatarData> document = content->avatarData();
        const auto show = [resultBox, avatar, isMainAvatar, callback, content] {
            // A load that started before someone took the main avatar takes it again here.
            if (isMainAvatar)
                ++registry()._MainLoads;
            callback(ShowContent(resultBox, avatar, content) ? avatar : nullptr);
        };
        // The build draws the other textures from this one, which would otherwise be decoded on the main thread; and
        // what is drawn from it, and the masks of the suit, take frames of their own before the build, which would
        // otherwise draw it all in one: the garments' bakes, and the decoding of their masks that the body's
        // multiplies in, run on tessil's threads meanwhile, and the masks of the layers baked are drawn and kept in a
        // frame of their own, so that the build takes them from what is kept.
        const auto begun = std::make_shared<std::vector<std::uint32_t>>();
        document->ReadCachedTextureAsync(AvatarData::TextureIndex::HeadOriginalTex, [avatar, document, show, begun] {
            if (avatar && avatar->avatarData() != document)
                document->MakeBuildTexturesAsync(
                    show, {[document, begun] {
                               *begun = AvatarClothesPart::BeginLayerMasksAhead(*document);
                               AvatarClothesPart::BeginBodyMaskAhead(*document);
                           },
                           [document] { AvatarClothesPart::MakeBodyMaskAhead(*document); },
                           [document, begun] { AvatarClothesPart::KeepLayerMasksAhead(*document, *begun); }});
            else
                show();
        });
    };
    ECHelper::AsyncForceLoadAndBuildAvatarData(resultBox, appData, avatarId, reloadAvatarData, loaded);
}

void ShowAvatar(const ResultBoxPtr& resultBox, const Handle<AvatarEx>& avatar, const Ref<AvatarData>& avatarData) {
    const Action onFinishBuild = [resultBox, avatar] {
        if (avatar && !resultBox->hasError())
            StartIdling(avatar);
    };
    const Action onFinishPostBuild = [resultBox, avatar, avatarData] {
        if (!avatar || resultBox->hasError())
            return;
        avatar->node()->SetActive(true);
        if (!avatarData->bodilyFormParam())
            SetInitialBodyForm(*avatar, *avatarData);
    };
    try {
        if (avatar->avatarData() != avatarData)
            return avatar->AsyncBuild(resultBox, avatarData, AvatarUseCase::Normal, onFinishBuild, onFinishPostBuild);
        avatar->node()->SetActive(false);
        onFinishBuild();
        onFinishPostBuild();
    } catch (...) {
        resultBox->SetError(std::current_exception(), "GeneralError", engine::Describe().message);
    }
}

void Shutdown() {
    while (!registry()._Avatars.empty())
        DestroyAvatar(registry()._Avatars.begin()->second);
    DestroyAvatar(registry()._MainAvatar);
}

} // namespace ECAvatarManager
