#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tamrisk::testing {

// A walk that stops at a folder (its file system calls Arrive there) until the test lets it go on.
class WalkGate {
  public:
    void Arrive() {
        std::unique_lock lock(m_mutex);
        m_arrived = true;
        m_wake.notify_all();
        m_wake.wait_for(lock, std::chrono::seconds(10), [&] { return m_open; });
    }
    bool Arrived() {
        std::lock_guard lock(m_mutex);
        return m_arrived;
    }
    // Runs the event loop until the walk has arrived, 10 s at most.
    void WaitForArrival() {
        QElapsedTimer timer;
        timer.start();
        while (!Arrived() && timer.elapsed() <= 10000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_wake.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_arrived = false;
    bool m_open = false;
};

}  // namespace tamrisk::testing
