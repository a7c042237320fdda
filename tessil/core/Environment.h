#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tessil {

/// What the library was started with. The folders end in a slash.
struct Folders {
    std::string appName;
    std::string persistent;
    std::string appData;
    std::string streamingAssets;
    std::string temporary;
};

Folders folders();
/// True between a start and a shutdown.
bool isRunning();
void LogError(std::string_view line) noexcept;

/// Runs `completion` on the main thread in the next frame update, unless a shutdown comes first. Any thread may post.
void PostToMain(std::function<void()> completion);

/// Runs `work` on one of the library's threads and then posts `completion`, also when the work threw. A shutdown
/// waits for work that has begun and drops what has not. Both functions are destroyed on the main thread.
void RunInBackground(std::function<void()> work, std::function<void()> completion);

/// Runs `work(0)` to `work(count - 1)`, each once, on the calling thread and on those of the library's threads that are
/// free meanwhile, and returns when all have run. `work` must be safe to call on several threads at once. The first
/// exception that it throws is thrown again once all have run.
void RunInParallel(size_t count, const std::function<void(size_t)>& work);

/// A part of the library with state of its own. Define one as a static object; it is called on the main thread.
class Service {
public:
    Service();
    virtual ~Service();

    /// In every frame update, also after a shutdown.
    virtual void Update() {}
    /// Blocks until what it runs on other threads has ended and waits to be delivered. True when it had to wait.
    virtual bool WaitIdle() { return false; }
    /// After background work has stopped. May be repeated.
    virtual void Shutdown(bool /*clearEverything*/) {}
    /// After the last Shutdown: ends threads and forgets callbacks. May be repeated.
    virtual void PostShutdown() {}
};

} // namespace tessil
