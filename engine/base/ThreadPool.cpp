#include "engine/base/ThreadPool.h"

#include "engine/base/Global.h"
#include "engine/base/Log.h"

#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

namespace engine {

namespace {

std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};

/// Starts a thread whenever a job finds none idle, up to the maximum.
class Pool {
public:
    ~Pool() {
        {
            const std::scoped_lock lock(m_mutex);
            m_stopping = true;
        }
        m_jobQueued.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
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

    void WaitIdle() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_unfinished == 0; });
    }

private:
    void GrowTo(int count) {
        while (std::ssize(m_threads) < count)
            m_threads.emplace_back([this] { Serve(); });
    }

    void Serve() {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_jobQueued.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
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
void ThreadPool::WaitIdle() {
    Global<Pool>().WaitIdle();
}

} // namespace engine
