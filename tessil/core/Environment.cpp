/*
 * Runs the library's life cycle: start, frame updates, shutdown, background threads, logging and
 * the registered services. Background jobs go from a queue to a worker and then to a list of
 * finished jobs, whose completions the frame update runs on its own thread. Shutdown stops the
 * workers before it tells the services, so that no job is running while they release their state.
 * One lazily built Environment object holds all of this state.
 */
#include "tessil/core/Environment.h"

#include "tessil/core/Object.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessil {

namespace {

constexpr std::size_t kMaxThreads = 4;

// Work is empty for a completion that was merely posted, and the completion may be empty for work
// that needs none.
struct Job {
    std::function<void()> work;
    std::function<void()> completion;
    /// When it was started, which is when it is delivered among those finished with it.
    std::uint64_t order = 0;
};

/// Background work, and the completions that wait for the frame update.
class Jobs {
public:
    // Destroying a thread that is still joinable would end the process.
    ~Jobs() { Stop(); }

    void Start(Job job) {
        const std::scoped_lock lock(m_mutex);
        job.order = m_nextOrder++;
        m_queued.push_back(std::move(job));
        // Adds a thread only when the jobs outnumber the threads. With one busy thread and one new
        // job, 1 < min(1 + 1, 4) starts a second; were that thread idle, 1 < min(1 + 0, 4) is
        // false and it takes the job itself.
        if (m_threads.size() < std::min(m_queued.size() + m_running, kMaxThreads) && !m_stopping)
            m_threads.emplace_back([this] { Serve(); });
        m_jobQueued.notify_one();
    }

    // Skips the queue but draws from the same counter, so a posted completion keeps its place
    // among the jobs.
    void Finish(Job job) {
        const std::scoped_lock lock(m_mutex);
        job.order = m_nextOrder++;
        m_finished.emplace(job.order, std::move(job));
    }

    /// Blocks until no job is queued or running. True when one was.
    bool WaitIdle() {
        std::unique_lock lock(m_mutex);
        const bool busy = !m_queued.empty() || m_running > 0;
        // A stop also ends the wait, since queued jobs would then not be run.
        m_idle.wait(lock, [this] { return m_stopping || (m_queued.empty() && m_running == 0); });
        return busy;
    }

    /// The jobs finished by now, in the order in which they were started, whichever thread ended first: so the same
    /// work gives the same order of completions in every run. One at a time, because a completion may shut the library
    /// down, which drops the others.
    void Deliver() {
        std::unique_lock lock(m_mutex);
        // The numbers are fixed before the first completion runs, so whatever a completion posts
        // waits for the next update and cannot prolong this one.
        std::vector<std::uint64_t> due;
        due.reserve(m_finished.size());
        for (const auto& entry : m_finished)
            due.push_back(entry.first);
        for (const std::uint64_t order : due) {
            auto found = m_finished.find(order);
            // An earlier completion may have stopped the jobs and dropped this one.
            if (found == m_finished.end())
                continue;
            Job job = std::move(found->second);
            m_finished.erase(found);
            // The completion may start, post or stop jobs, each of which locks this mutex.
            lock.unlock();
            if (job.completion)
                Guard(job.completion);
            // Destroys the captured objects while the lock is free, as their destructors may call
            // back in.
            job = {};
            lock.lock();
        }
    }

    void Stop() {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        // The threads are joined without the lock, because each worker needs it to finish its job
        // and leave.
        std::vector<std::thread> threads = std::exchange(m_threads, {});
        lock.unlock();
        m_jobQueued.notify_all();
        m_idle.notify_all();
        for (std::thread& thread : threads)
            thread.join();

        lock.lock();
        // Cleared only after the joins, or a worker could miss it and wait forever. From here on
        // new jobs can start threads again.
        m_stopping = false;
        // Moved into locals that are destroyed at the end of the function, after the unlock. This
        // includes jobs that finished but were not delivered.
        const std::deque<Job> dropped = std::exchange(m_queued, {});
        const std::map<std::uint64_t, Job> droppedFinished = std::exchange(m_finished, {});
        lock.unlock();
    }

private:
    void Serve() {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_jobQueued.wait(lock, [this] { return m_stopping || !m_queued.empty(); });
            // Checked before the queue, so a stop leaves queued jobs unstarted.
            if (m_stopping)
                return;
            Job job = std::move(m_queued.front());
            m_queued.pop_front();
            // Changes under the same lock as the queue, so WaitIdle cannot find a job that is
            // neither queued nor running.
            ++m_running;
            lock.unlock();
            Guard(job.work);
            lock.lock();
            --m_running;
            // The work function travels along with the job and is therefore destroyed by Deliver
            // or Stop, not on this thread.
            m_finished.emplace(job.order, std::move(job));
            if (m_queued.empty() && m_running == 0)
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_jobQueued;
    std::condition_variable m_idle;
    std::deque<Job> m_queued;
    std::map<std::uint64_t, Job> m_finished;
    std::uint64_t m_nextOrder = 0;
    std::vector<std::thread> m_threads;
    std::size_t m_running = 0;
    bool m_stopping = false;
};

struct Environment {
    std::mutex foldersMutex;
    Folders folders;
    std::vector<Service*> services;
    std::atomic<bool> running = false;
    std::atomic<bool> outOfMemory = false;
    std::atomic<void (*)(const char*)> log = nullptr;
    void (*quit)() = nullptr;
    bool quitRequested = false;
    Jobs jobs;
};

Environment& environment() {
    // Built on first use, so services that are static objects in other files can register whatever
    // the order of initialization. It is complete before their constructors end and so outlives
    // them.
    static Environment instance;
    return instance;
}

template <class Call>
void ForEachService(Call call) {
    // Iterates over a copy, so the loop holds when a call changes the list. The Guard per service
    // lets the others run after one fails.
    for (Service* service : std::vector(environment().services))
        Guard([&] { call(*service); });
}

} // namespace

Folders folders() {
    const std::scoped_lock lock(environment().foldersMutex);
    return environment().folders;
}

bool isRunning() {
    return environment().running;
}

void LogError(std::string_view line) noexcept {
    // A fixed buffer: the error may be that memory has run out.
    char text[1024];
    // The view need not end in a zero, so its length is passed along; a line too long for the
    // buffer is cut.
    std::snprintf(text, sizeof text, "tessil: %.*s", static_cast<int>(line.size()), line.data());
    try {
        // If the callback throws, the line goes to stderr instead.
        if (const auto log = environment().log.load())
            return log(text);
    } catch (...) {
    }
    std::fprintf(stderr, "%s\n", text);
}

// Call it only while an exception is being handled, because a bare `throw` ends the process
// otherwise.
void ReportCurrentError() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        environment().outOfMemory = true;
        LogError("out of memory");
    } catch (const std::exception& error) {
        LogError(error.what());
    } catch (...) {
        LogError("unknown error");
    }
}

void PostToMain(std::function<void()> completion) {
    environment().jobs.Finish({{}, std::move(completion)});
}

void RunInBackground(std::function<void()> work, std::function<void()> completion) {
    environment().jobs.Start({std::move(work), std::move(completion)});
}

void RunInParallel(size_t count, const std::function<void(size_t)>& work) {
    struct Shared {
        std::atomic<size_t> next = 0;
        size_t done = 0;
        std::exception_ptr error;
        std::mutex mutex;
        std::condition_variable finished;
    };
    // Shared ownership, because a queued helper may run after this call has returned.
    const auto shared = std::make_shared<Shared>();
    // A helper that starts late finds nothing left and never calls `work`, which may be gone by then.
    const auto serve = [shared, count, &work] {
        size_t ran = 0;
        std::exception_ptr error;
        // The atomic increment gives each index to one thread. An index whose work throws is still
        // counted, so `done` reaches `count` regardless.
        for (size_t i; (i = shared->next++) < count; ++ran) {
            try {
                work(i);
            } catch (...) {
                error = error ? error : std::current_exception();
            }
        }
        if (ran == 0)
            return;
        const std::scoped_lock lock(shared->mutex);
        shared->done += ran;
        shared->error = shared->error ? shared->error : error;
        if (shared->done == count)
            shared->finished.notify_all();
    };
    // A count of 3 asks for two helpers and a count of 10 for four, as the calling thread takes
    // part too.
    for (size_t helper = 1; helper < std::min(count, kMaxThreads + 1); ++helper)
        environment().jobs.Start({[shared, count, serve] {
                                      if (shared->next < count)
                                          serve();
                                  },
                                  nullptr});
    serve();
    std::unique_lock lock(shared->mutex);
    // Waits for the items, not for the helpers: if no thread is free or the helpers are dropped,
    // the caller runs everything itself. A count of 0 passes at once.
    shared->finished.wait(lock, [&] { return shared->done == count; });
    if (shared->error)
        std::rethrow_exception(shared->error);
}

Service::Service() {
    environment().services.push_back(this);
}
Service::~Service() {
    std::erase(environment().services, this);
}

} // namespace tessil

using namespace tessil;

void TessilEnvironment_Initialize(const char* appName, const char* persistentFolder, const char* appDataFolder,
                                  const char* streamingAssetsFolder, const char* temporaryFolder,
                                  int32_t /*isPlaying*/) {
    Guard([&] {
        const auto text = [](const char* value) { return std::string(value ? value : ""); };
        const std::scoped_lock lock(environment().foldersMutex);
        environment().folders = {text(appName), text(persistentFolder), text(appDataFolder),
                                 text(streamingAssetsFolder), text(temporaryFolder)};
        environment().outOfMemory = false;
        environment().running = true;
    });
}

bool TessilEnvironment_UpdateFrame(float /*time*/, float /*deltaTime*/) {
    return Guard([] {
        // Services come first, so what they post here is delivered in this same update.
        ForEachService([](Service& service) { service.Update(); });
        environment().jobs.Deliver();
        // The request is reset before the callback runs, so a request made inside it counts for
        // the next update.
        if (std::exchange(environment().quitRequested, false) && environment().quit)
            Guard(environment().quit);
        // False once after memory ran out; reading the flag resets it.
        return !environment().outOfMemory.exchange(false);
    });
}

bool TessilEnvironment_WaitIdle() {
    return Guard([] {
        bool waited = environment().jobs.WaitIdle();
        // The call stands on the left of `||`, so every service is waited for even when `waited`
        // is already true.
        ForEachService([&](Service& service) { waited = service.WaitIdle() || waited; });
        return waited;
    });
}

void TessilEnvironment_Shutdown(int32_t clearEverything) {
    Guard([&] {
        environment().running = false;
        environment().jobs.Stop();
        ForEachService([&](Service& service) { service.Shutdown(clearEverything != 0); });
    });
}

void TessilEnvironment_PostShutdown() {
    TessilEnvironment_Shutdown(1);
    Guard([] { ForEachService([](Service& service) { service.PostShutdown(); }); });
    environment().quit = nullptr;
    environment().quitRequested = false;
}

void TessilEnvironment_QuitApp() {
    // Only sets a flag; the callback runs at the end of a frame update.
    environment().quitRequested = true;
}
void TessilEnvironment_CompactMemory() {
    // Returns free heap memory to the system.
    malloc_trim(0);
}
void TessilEnvironment_SetQuitCallback(void (*callback)()) {
    environment().quit = callback;
}
void TessilEnvironment_SetLogCallback(void (*callback)(const char*)) {
    environment().log = callback;
}
