#pragma once
// Frees large values on a thread of its own. Letting go of a result of a million folders takes a
// tenth of a second of page releases; the window hands it here instead of making the user wait.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace tamrisk {

class BackgroundDisposal {
  public:
    BackgroundDisposal() = default;
    BackgroundDisposal(const BackgroundDisposal&) = delete;
    BackgroundDisposal& operator=(const BackgroundDisposal&) = delete;
    // Waits until everything handed over is freed.
    ~BackgroundDisposal();

    // Takes `value` over and destroys it on the disposal thread; on the caller's thread when
    // no thread can be had.
    template <typename T>
    void Dispose(T&& value) {
        Hand(std::make_unique<Held<std::decay_t<T>>>(std::forward<T>(value)));
    }

    // Returns once everything handed over so far is freed.
    void Drain();

  private:
    struct Holder {
        virtual ~Holder() = default;
    };
    template <typename T>
    struct Held final : Holder {
        explicit Held(T&& v) : value(std::move(v)) {}
        T value;
    };

    void Hand(std::unique_ptr<Holder> held);
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<std::unique_ptr<Holder>> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace tamrisk
