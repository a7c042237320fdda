#pragma once

#include "content/AvatarContent.h"
#include "document/WearableTypes.h"
#include "net/schema/ErrorCode.h"

#include <array>

class AvatarClothesSuitInstance;

namespace ADE {
class AvatarClothesSuitInstanceDataEntity;
}
namespace AShop {
class SkuAdapter;
}
namespace com::corvantad::qn {
class SKUAdapter;
}

/// The services of loading and dressing an avatar. Each operation calls back once, which may be before it returns, and
/// records what fails in its result box. Main thread only; the reads that run on workers are in ECHelperReads.h.
namespace ECHelper {

/// Loads the avatar's content and builds the runtime data of its suit. `callback` gets none for a failure.
void AsyncForceLoadAndBuildAvatarData(const ResultBoxPtr& resultBox, const AvatarContent::AppData& appData,
                                      const std::string& avatarId, bool reload,
                                      std::function<void(const Ref<AvatarContent>&)> callback);
/// False when a content has failed since the last check. The files cached since then are deleted, because one of them
/// may be the cause, and the scene's picture is frozen.
bool CheckContentResourceOK();

// The born suit, in which every new avatar starts

using StoredSuit = ADE::AvatarClothesSuitInstanceDataEntity;

/// The born suit's one product. It is never taken off as a conflict.
inline constexpr const char* kBornSuitClosetItemId = "f7d78b6b6e0f4224b703a030ed840182";

// Both are none until they have been loaded.
Ref<StoredSuit> bornSuitInstanceDataEntity();
Ref<AShop::SkuAdapter> bornSuitClosetItemData();
/// Also readies the beauty editor, whose refusal is thrown, and the standard avatar's archive.
void AsyncLoadBornSuitData(const ResultBoxPtr& resultBox, Action callback);

/// A suit of the package and one of its products. All three are none after a failure.
struct SystemSuit {
    Ref<StoredSuit> suit;
    Ref<AShop::SkuAdapter> closetItemData;
    std::shared_ptr<const com::corvantad::qn::SKUAdapter> pbClosetItem;
};
using SystemSuitCallback = std::function<void(const SystemSuit&)>;

// Both keep what they have loaded until the shutdown.
void AsyncLoadSystemSuitDataEntityAndClosetItemData(const ResultBoxPtr& resultBox, const std::string& suitPath,
                                                    const std::string& closetItemId, SystemSuitCallback callback);
void AsyncLoadSystemClosetItemData(const ResultBoxPtr& resultBox, const Ref<StoredSuit>& suit,
                                   const std::string& closetItemId, SystemSuitCallback callback);
/// Registers the archive "sa" unless start-up has. A failure is only logged, and the next call tries again.
void AsyncLoadStandardAvatarArchive(Action callback);

/// Puts the born suit's product in every slot but the shoe's that is free and that no worn product claims. Its briefs
/// go when pants are worn. Does nothing unless the born suit is loaded.
void AsyncCheckAndTakeOnDefaultClosetItem(const ResultBoxPtr& resultBox, AvatarClothesSuitInstance& suit,
                                          Action callback);
bool IsClosetItemTakeOn(const AvatarClothesSuitInstance& suit, AvatarModelCategory category, std::uint32_t subCategory);
/// Whether a worn product of the same category lists the slot among its conflicts.
bool IsConflictWithClosetItem(const AvatarClothesSuitInstance& suit, AvatarModelCategory category,
                              std::uint32_t subCategory);

// Saving the main avatar

/// Whether the main avatar has changes to upload: changed fields of its document, or a changed stored suit. False
/// without a document or a suit.
bool isMainAvatarDataDirty();
/// Uploads the main avatar's changes, with the token when it is not empty. `callback` runs exactly once: OK when
/// nothing had changed or the server took the changes, MemoryError when the suit's sync or the textures' encoding
/// halted `resultBox`, NetError when an upload runs already or the request failed; a failed request also leaves
/// "NetGeneralError" in `resultBox`. Nothing is cached unless the server took the changes.
void CheckAndUploadMainAvatarDataToServer(const ResultBoxPtr& resultBox,
                                          std::function<void(com::corvantad::qn::ErrorCode)> callback,
                                          const std::string& otherAvatarToken);

/// Lets go of the system suits and the archive, and shuts the beauty editor down.
void Shutdown();

/// How the camera and the body move between two of the host's pages.
struct WindowTransitionConfig {
    std::string_view cameraAnimName;
    std::string_view bodyAnimOptionName;
    /// Empty for none.
    std::string_view transitionAnimName;
};

inline constexpr std::array<WindowTransitionConfig, 17> windowTransitionConfigs{{
    {"d2d", "bzzl", ""},
    {"d2d", "tst", ""},
    {"xx2pf", "tst", ""},
    {"xx2tf", "tst", ""},
    {"xx2mj", "mj", "biao_zhun_zhan_li_2_mei_jia"},
    {"xx2pf", "tst", ""},
    {"xx2pf", "tst", ""},
    {"d2d", "bzzl", "biao_zhun_zhan_li"},
    {"pf2xx", "bzzl", ""},
    {"tf2xx", "bzzl", ""},
    {"mj2xx", "bzzl", "mei_jia_2_biao_zhun_zhan_li"},
    {"pf2xx", "bzzl", ""},
    {"pf2xx", "bzzl", ""},
    {"xx2tf", "tst", ""},
    {"dp2xz", "bzzl", ""},
    {"tf2xx", "bzzl", ""},
    {"xz2dp", "bzzl", ""},
}};

} // namespace ECHelper
