#include "engine/base/ThreadPool.h"

#include "engine/base/Global.h"
#include "engine/base/Log.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

namespace engine {

namespace {

std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};

void StopAtExit();

/// Starts a thread whenever a job finds none idle, up to the maximum.
class Pool {
public:
    Pool() {
        // The first pool is made at start-up, after the statics that are made as the libraries load, so that this runs
        // before they are destroyed. A job whose stage is still running then would read them.
        static const bool stopsAtExit = std::atexit(StopAtExit) == 0;
        static_cast<void>(stopsAtExit);
    }

    ~Pool() { Stop(); }

    /// Lets the running jobs finish, drops the queued ones and ends the threads. A later job starts them again.
    void Stop() {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        std::vector<std::thread> threads = std::exchange(m_threads, {});
        lock.unlock();
        m_jobQueued.notify_all();
        for (std::thread& thread : threads) {
            // A job that calls exit() cannot wait for its own thread.
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }

        lock.lock();
        m_stopping = false;
        const std::deque<std::function<void()>> dropped = std::exchange(m_jobs, {});
        m_unfinished -= static_cast<int>(dropped.size());
        if (m_unfinished == 0)
            m_idle.notify_all();
        lock.unlock();
    }

    bool SetMin(int count) {
        const std::scoped_lock lock(m_mutex);
        if (count < 0 || count > m_max)
            return false;
        m_min = count;
        GrowTo(count);
        return true;
    }

    bool SetMax(int count) {
        const std::scoped_lock lock(m_mutex);
        if (count < std::max(1, m_min))
            return false;
        m_max = count;
        return true;
    }

    void Post(std::function<void()> job) {
        const std::scoped_lock lock(m_mutex);
        m_jobs.push_back(std::move(job));
        GrowTo(std::min(++m_unfinished, m_max));
        m_jobQueued.notify_one();
    }

    bool WaitIdle() {
        std::unique_lock lock(m_mutex);
        const bool busy = m_unfinished != 0;
        m_idle.wait(lock, [this] { return m_unfinished == 0; });
        return busy;
    }

private:
    void GrowTo(int count) {
        while (!m_stopping && std::ssize(m_threads) < count)
            m_threads.emplace_back([this] { Serve(); });
    }

    void Serve() {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_jobQueued.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            Log::Guard("ThreadPool.Job", job);
            job = nullptr;
            lock.lock();
            if (--m_unfinished == 0)
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_jobQueued;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    int m_unfinished = 0;
    int m_min = 0;
    int m_max = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    bool m_stopping = false;
};

void StopAtExit() {
    if (Pool* pool = detail::globalInstance<Pool>.load())
        pool->Stop();
}

} // namespace

bool IsMainThread() {
    return std::this_thread::get_id() == g_mainThread.load();
}
void detail::BecomeMainThread() {
    g_mainThread = std::this_thread::get_id();
}

bool ThreadPool::SetMinThreads(int count) {
    return Global<Pool>().SetMin(count);
}
bool ThreadPool::SetMaxThreads(int count) {
    return Global<Pool>().SetMax(count);
}
void ThreadPool::Post(std::function<void()> job) {
    Global<Pool>().Post(std::move(job));
}
bool ThreadPool::WaitIdle() {
    return Global<Pool>().WaitIdle();
}

} // namespace engine
