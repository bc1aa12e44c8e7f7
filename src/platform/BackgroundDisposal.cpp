/*
 * Hand queues type-erased values, and Run frees them in order of arrival on one thread that the
 * first Hand starts. The queue and both flags change only under m_mutex, but values are destroyed
 * outside it, so a slow free does not hold up the next Hand.
 */
#include "platform/BackgroundDisposal.h"

#include <system_error>

namespace tamrisk {

BackgroundDisposal::~BackgroundDisposal() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void BackgroundDisposal::Hand(std::unique_ptr<Holder> held) {
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            lock.unlock();
            held.reset();  // no thread (a process limit): freed here, as before
            return;
        }
    }
    m_queue.push_back(std::move(held));
    lock.unlock();
    m_wake.notify_one();
}

void BackgroundDisposal::Drain() {
    std::unique_lock lock(m_mutex);
    m_drained.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void BackgroundDisposal::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // The stop flag only ends the wait: with three values still queued, all three are freed
        // before this return.
        if (m_queue.empty()) {
            return;  // stopped, and everything freed
        }
        std::unique_ptr<Holder> held = std::move(m_queue.front());
        m_queue.pop_front();
        // The value has left the queue but still lives; without this flag Drain would return too
        // early.
        m_busy = true;
        lock.unlock();
        held.reset();
        lock.lock();
        m_busy = false;
        if (m_queue.empty()) {
            m_drained.notify_all();
        }
    }
}

}  // namespace tamrisk
