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

/// Tells the host, once it is shown, how the main avatar's load has ended.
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
