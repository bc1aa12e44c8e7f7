// How long a step of the user's path keeps the window from answering, for the benchmarks that
// drive the program's window.

#pragma once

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
};

// Runs `step` from the event loop, as a menu command or a click runs, then the loop until `done`
// holds and a little after (for the repaints it leaves). A 1 ms timer notes every return to the
// loop: the largest gap between two of its ticks is the longest time the window did not answer.
inline Busy Measure(const std::function<void()>& step, const std::function<bool()>& done) {
    Busy busy;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    qint64 last = 0;
    qint64 doneAt = -1;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        busy.longest = std::max(busy.longest, static_cast<double>(now - last) / 1e9);
        last = now;
        if (doneAt < 0 && done()) {
            doneAt = now;
        }
        // Idle for 50 ms after the end: every repaint the step caused has been made.
        if (doneAt >= 0 && now - doneAt > 50'000'000) {
            busy.total = static_cast<double>(doneAt) / 1e9;
            loop.quit();
        }
    });
    QTimer::singleShot(0, &loop, [&] {
        clock.start();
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
