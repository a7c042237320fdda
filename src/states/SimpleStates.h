#pragma once

#include "ui/WindowScriptBase.h"

#include <string_view>

// The states that hold no editing logic. They swallow the back key until the next state is shown.
namespace SdkApp {

/// Stands in front while the 3D start-up runs, and stays until the host closes or replaces it.
class SceneLoadingState final : public WindowScriptBase {
public:
    static constexpr std::string_view kName = "SceneLoadingState";

    /// Tells the host that the scene is ready.
    static void OnSceneLoaded();
};

/// Loads the main avatar when it is shown, and tells the host how that has ended. Closing it does not stop the load.
class LoadAvatarState final : public WindowScriptBase {
public:
    static constexpr std::string_view kName = "LoadAvatarState";

    void OnShow() override;
};

/// The neutral main state, which the host enters to close whichever one is in front.
class HomeState final : public WindowScriptBase {
public:
    static constexpr std::string_view kName = "HomeState";
};

} // namespace SdkApp
