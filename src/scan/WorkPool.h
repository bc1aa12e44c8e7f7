#pragma once

// The work that the parallel walk's threads share. Each thread reads from a stack of its own and
// touches nothing shared per folder; only when another thread waits for work does it hand over
// the oldest part of its stack, or a chunk of a very large folder's files, through the pool.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tamrisk {

// A thread's own stack of tasks: the owner works at the back; threads that wait for work are given
// the front, which holds the oldest and so, in a depth-first walk, the shallowest tasks.
template <typename Task>
class TaskStack {
  public:
    bool empty() const { return m_head == m_tasks.size(); }
    std::size_t size() const { return m_tasks.size() - m_head; }
    void push(const Task& t) { m_tasks.push_back(t); }
    Task pop() {
        Task t = m_tasks.back();
        m_tasks.pop_back();
        if (empty()) {
            m_tasks.clear();
            m_head = 0;
        }
        return t;
    }
    Task popFront() {
        Task t = m_tasks[m_head++];
        if (m_head > 64 && m_head * 2 > m_tasks.size()) {
            m_tasks.erase(m_tasks.begin(), m_tasks.begin() + static_cast<std::ptrdiff_t>(m_head));
            m_head = 0;
        }
        return t;
    }

  private:
    std::vector<Task> m_tasks;
    std::size_t m_head = 0;
};

// The tasks and chunks shared with threads that wait for work. The walk is over when every
// thread waits and nothing is shared. Threading: every member may be called from any of the
// walk's threads at any time; the thread that made the pool counts as one that works.
template <typename Task, typename Chunk>
class WorkPool {
  public:
    // `first` is the walk's first task, for whichever thread comes for it.
    explicit WorkPool(const Task& first) {
        m_pool.push_back({{first}, nullptr});
        UpdateWanted();
    }
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // A thread is about to be started, and works until it first waits; or it could not be started
    // after all.
    void AddThread() {
        std::lock_guard lock(m_mutex);
        ++m_busy;
    }
    void RemoveThread() {
        std::lock_guard lock(m_mutex);
        --m_busy;
    }

    // Waits for shared work: tasks onto `local`, or a chunk into `chunk`. False when the walk is
    // over, for this thread and every other one that waits.
    // Threads run out of work often and for moments only (a subtree of a few folders is soon
    // read), so a thread looks for a while before it sleeps: a sleep and a wake-up cost more than
    // the folders it waits for.
    bool Take(TaskStack<Task>& local, std::unique_ptr<Chunk>& chunk) {
        std::unique_lock lock(m_mutex);
        if (m_pool.empty() && !WaitForShared(lock)) {
            return false;
        }
        Shared shared = std::move(m_pool.back());
        m_pool.pop_back();
        UpdateWanted();
        lock.unlock();
        chunk = std::move(shared.chunk);
        for (const Task& t : shared.tasks) {
            local.push(t);
        }
        return true;
    }

    // Whether threads wait for more than is shared. Read without the lock, so that a busy thread
    // may ask after every folder; it drops as soon as tasks are shared, not only when the woken
    // threads come to take them.
    bool Wanted() const { return m_wanted.load(std::memory_order_relaxed) > 0; }

    // Hands the oldest of `local` to the threads that wait, an even share to each: a thread given
    // a single small subtree would soon wait again. When another thread holds the lock it is
    // sharing or taking already: this one goes on with its own.
    void ShareIfWanted(TaskStack<Task>& local) {
        if (local.size() < 2 || !Wanted()) {
            return;
        }
        std::unique_lock lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            return;
        }
        for (int want = m_waiting - static_cast<int>(m_pool.size()); want > 0 && local.size() > 1;
             --want) {
            std::size_t n =
                std::max<std::size_t>(1, local.size() / static_cast<std::size_t>(want + 1));
            Shared shared;
            shared.tasks.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                shared.tasks.push_back(local.popFront());
            }
            m_pool.push_back(std::move(shared));
            m_wake.notify_one();
        }
        UpdateWanted();
    }

    void Share(std::unique_ptr<Chunk> chunk) {
        std::lock_guard lock(m_mutex);
        m_pool.push_back({{}, std::move(chunk)});
        UpdateWanted();
        m_wake.notify_one();
    }

  private:
    struct Shared {
        std::vector<Task> tasks;
        std::unique_ptr<Chunk> chunk;
    };

    // With the lock held and nothing shared: spins a while, then sleeps until something is
    // shared (true) or the walk is over (false).
    bool WaitForShared(std::unique_lock<std::mutex>& lock) {
        if (--m_busy == 0) {
            m_done.store(true, std::memory_order_relaxed);
            m_wake.notify_all();
            return false;
        }
        ++m_waiting;
        UpdateWanted();
        lock.unlock();
        Spin();
        lock.lock();
        m_wake.wait(lock,
                    [&] { return !m_pool.empty() || m_done.load(std::memory_order_relaxed); });
        --m_waiting;
        if (m_pool.empty()) {
            UpdateWanted();
            return false;
        }
        ++m_busy;
        return true;
    }

    // Looks for shared work without the lock for up to 100 microseconds.
    void Spin() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
        for (int i = 1; m_poolSize.load(std::memory_order_relaxed) == 0 &&
                        !m_done.load(std::memory_order_relaxed);
             ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if (i % 64 == 0 && std::chrono::steady_clock::now() > until) {
                break;
            }
        }
    }

    // Under the lock: how many more tasks the waiting threads could take, and how many are shared.
    void UpdateWanted() {
        m_wanted.store(std::max(0, m_waiting - static_cast<int>(m_pool.size())),
                       std::memory_order_relaxed);
        m_poolSize.store(m_pool.size(), std::memory_order_relaxed);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Shared> m_pool;
    int m_busy = 1;     // threads not waiting for shared work
    int m_waiting = 0;  // threads waiting for it
    alignas(64) std::atomic<bool> m_done{false};
    std::atomic<int> m_wanted{0};
    std::atomic<std::size_t> m_poolSize{0};
};

}  // namespace tamrisk
