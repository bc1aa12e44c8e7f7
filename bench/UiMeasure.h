// How long a step of the user's path keeps the window from answering, and how much work it gives
// the user-interface thread, for the benchmarks that drive the program's window.

#pragma once

#include <time.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace tamrisk::bench {

// What one step of the user's path cost the user-interface thread.
struct Busy {
    double longest = 0;  // the longest stretch without a return to the event loop
    double total = 0;    // from the step's start until it was done and the window idle
    double cpu = 0;      // the thread's processor time in all, from the start to idle
};

// The processor time of the calling thread, in seconds.
inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The processor time one tick of a 1 ms timer costs the thread: measured once, in an idle loop.
inline double TickSeconds() {
    static const double perTick = [] {
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        int ticks = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (++ticks == 300) {
                loop.quit();
            }
        });
        const double start = ThreadSeconds();
        tick.start();
        loop.exec();
        return (ThreadSeconds() - start) / ticks;
    }();
    return perTick;
}

// Runs `step` from the event loop, as a menu command or a click runs, then the loop until `done`
// holds and a little after (for the repaints it leaves). A 1 ms timer notes every return to the
// loop: the largest gap between two of its ticks is the longest time the window did not answer.
// The processor time is the thread's own from just before the step to the end of the idle time
// after it, the repaints it caused included and the timer's own ticks taken off (TickSeconds
// each).
inline Busy Measure(const std::function<void()>& step, const std::function<bool()>& done) {
    const double perTick = TickSeconds();
    Busy busy;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    qint64 last = 0;
    qint64 doneAt = -1;
    double cpuStart = 0;
    long ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        const qint64 now = clock.nsecsElapsed();
        busy.longest = std::max(busy.longest, static_cast<double>(now - last) / 1e9);
        last = now;
        if (doneAt < 0 && done()) {
            doneAt = now;
        }
        // Idle for 50 ms after the end: every repaint the step caused has been made.
        if (doneAt >= 0 && now - doneAt > 50'000'000) {
            busy.total = static_cast<double>(doneAt) / 1e9;
            busy.cpu =
                std::max(0.0, ThreadSeconds() - cpuStart - static_cast<double>(ticks) * perTick);
            loop.quit();
        }
    });
    QTimer::singleShot(0, &loop, [&] {
        clock.start();
        cpuStart = ThreadSeconds();
        last = 0;
        step();
        const qint64 now = clock.nsecsElapsed();
        busy.longest = std::max(busy.longest, static_cast<double>(now) / 1e9);
        last = now;
        tick.start();
    });
    loop.exec();
    return busy;
}

}  // namespace tamrisk::bench
