#pragma once

#include "core/Types.h"
#include "engine/scene/Component.h"

#include <optional>
#include <string>

/// Small schedulers for scene content.
namespace GameKit {

/// Runs one routine, beginning on a worker thread, then a completion on the main thread, then destroys its node.
class AsyncTaskRunner : public engine::Component {
public:
    static Handle<AsyncTaskRunner> Create();
    static void RunRoutine(engine::Task routine, Action completion);

    void Run(engine::Task routine, Action completion);

private:
    static engine::Task Supervise(Handle<AsyncTaskRunner> self);

    engine::Task routine;
    Action completion;
};

/// Runs actions and waits in the order in which they were added, then destroys itself.
class ActionChainManager : public engine::Component {
public:
    /// Holds the chain up until it calls `done`.
    using AsyncStep = std::function<void(::Action done)>;

    static Handle<ActionChainManager> Create(const Handle<Node>& node);

    ActionChainManager& Add(::Action action);
    ActionChainManager& Add(AsyncStep asyncAction);
    ActionChainManager& Wait(float duration);
    void Execute();

private:
    /// Exactly one member is set.
    struct ActionWrapper {
        ::Action Action;
        AsyncStep AsyncAction;
        std::optional<float> Duration;
    };

    static engine::Task RunChain(Handle<ActionChainManager> self);

    std::vector<ActionWrapper> wrappers;
};

/// Calls back every `Interval` seconds, at most once a frame.
class CallBackPerInterval : public engine::Component {
public:
    /// Starts afresh with `callback`. The interval in force stays `Interval`.
    void Reset(Action callback, float interval);

    float Interval = 0.2f;
    Action Callback;
    bool Doing = false;
    std::string Key;

private:
    void Update() override;

    float tmpTime = 0;
};

} // namespace GameKit
