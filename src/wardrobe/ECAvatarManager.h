#pragma once

#include "content/AvatarContent.h"

class AvatarEx;

/// Owns the scene objects of the shown avatars: the user's main avatar, and any others by their ids. Main thread only.
namespace ECAvatarManager {

/// Made on demand; none only during a shutdown.
Handle<AvatarEx> mainAvatar();
/// None for an id that is not registered.
Handle<AvatarEx> GetAvatar(const std::string& avatarId);
/// How many loads of a main avatar have started. Each takes the main avatar from whatever held it, also when it loads
/// the avatar that the main one shows already, into the same object under the same id.
std::uint64_t mainLoads();

/// Gives the main avatar and its document the id that the server has assigned. One that had no id stays unregistered
/// until its next load.
void SetMainAvatarId(const std::string& newId);
/// True when a registered avatar was destroyed. The empty id destroys the main avatar, and gives false.
bool RemoveAvatar(const std::string& avatarId);

// Each load calls back once, which may be before it returns. It fails when its avatar is removed in the meantime.

/// Loads the last avatar of the login; fails at once when that has none.
void LoadAndShowMainAvatar(const ResultBoxPtr& resultBox, bool reloadAvatarData,
                           std::function<void(bool shown)> callback);
/// With `isMainAvatar` the avatar takes the place of the main one, also when it is shown as another already. Whenever
/// the main avatar loads, it becomes the role avatar. `callback` gets none for a failure.
void LoadAndShowAvatar(const ResultBoxPtr& resultBox, const AvatarContent::AppData& appData,
                       const std::string& avatarId, bool isMainAvatar, bool reloadAvatarData,
                       std::function<void(const Handle<AvatarEx>&)> callback);

/// Builds the avatar from `avatarData`, unless it shows that already, and sets it idling. Errors go to `resultBox`.
void ShowAvatar(const ResultBoxPtr& resultBox, const Handle<AvatarEx>& avatar, const Ref<AvatarData>& avatarData);

/// Destroys every avatar.
void Shutdown();

} // namespace ECAvatarManager
