#pragma once

// Watches the event loop of the thread it is made on: a timer that shoots
// every 20 ms, and the longest time between two of its shots. A loop that
// waits or blocks shows as a long gap.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

class Loop_Watch {
public:
    Loop_Watch() {
        clock_.start();
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longest_gap_ = std::max(longest_gap_, clock_.elapsed() - last_);
            last_ = clock_.elapsed();
        });
        tick_.start(20);
    }

    // Since the watch was made.
    qint64 Elapsed_Ms() const { return clock_.elapsed(); }
    qint64 Longest_Gap_Ms() const { return longest_gap_; }

private:
    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    qint64 longest_gap_ = 0;
};
