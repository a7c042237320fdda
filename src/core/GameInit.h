#pragma once

#include "engine/base/Global.h"
#include "engine/scene/Component.h"

#include <atomic>

/// The scene component through which the engine drives the module.
class GameInit : public engine::Component {
public:
    /// What survives a shutdown and a resume.
    struct State {
        bool FirstInitialization = true;
        bool Initialized = false;
        /// Workers read it too.
        std::atomic<bool> IsShutdowning = false;
        bool IsShutdownClearEverything = false;
        engine::Handle<GameInit> Instance;
    };

    static engine::Handle<GameInit> instance() { return engine::Global<State>().Instance; }
    static bool isInitialized() { return engine::Global<State>().Initialized; }
    /// True from a shutdown request until the next start-up. Asynchronous steps test it before they go on.
    static bool isShutdowning() { return engine::Global<State>().IsShutdowning; }
};
