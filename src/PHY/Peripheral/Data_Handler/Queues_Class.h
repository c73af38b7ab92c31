#pragma once

// Bounded first-in first-out queue for the hand-overs between the threads of
// the device link. Storing never waits: a full queue refuses the item and
// counts it, so that a flood that outruns the consumer is not lost silently.
// Items are held by value, so the consumer gets its own copy.

#include "Common/Link_Types.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

template <class T> class Queues_Class {
public:
    static constexpr int default_maxsize = 12;

    Queues_Class() = default;
    Queues_Class(const Queues_Class &) = delete;
    Queues_Class &operator=(const Queues_Class &) = delete;

    void _set_queues_maxsize(int maxsize) {
        std::lock_guard<std::mutex> lock(mutex_);
        maxsize_ = maxsize < 0 ? 0 : maxsize;
    }

    int _get_queues_maxsize() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return maxsize_;
    }

    // 0 stored; -1 full, item dropped; -2 any other failure, item dropped.
    // Every dropped item is counted.
    int _set_queues_data(const T &item) {
        try {
            std::lock_guard<std::mutex> lock(mutex_);
            if (static_cast<int>(items_.size()) >= maxsize_) {
                dropped_.fetch_add(1, std::memory_order_relaxed);
                return -1;
            }
            items_.push_back(item);
        } catch (...) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return -2;
        }
        data_cv_.notify_all();
        return 0;
    }

    // Items refused since the last take; any thread, never waits.
    qint64 _get_queues_dropped() const { return dropped_.load(std::memory_order_relaxed); }
    // The same count, which starts again from 0.
    qint64 _take_queues_dropped() { return dropped_.exchange(0, std::memory_order_relaxed); }

    std::optional<T> _get_queues_data() {
        try {
            std::lock_guard<std::mutex> lock(mutex_);
            if (items_.empty()) {
                return std::nullopt;
            }
            std::optional<T> item(std::move(items_.front()));
            items_.pop_front();
            return item;
        } catch (...) {
            return std::nullopt;
        }
    }

    int _get_queues_size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(items_.size());
    }

    bool _get_queues_status_if_empty() const { return _get_queues_size() == 0; }

    bool _get_queues_status_if_full() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(items_.size()) >= maxsize_;
    }

    // Consumer side: blocks until an item is held, _wake_consumer() has been
    // called, or timeout_ms has passed (no limit when negative). true when an
    // item is held and no wake-up was pending: a wake-up is reported first
    // (false) and taken, so the consumer looks at its other conditions
    // before it goes on with the items.
    bool _wait_for_data(int timeout_ms = -1) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto ready = [this] { return !items_.empty() || woken_; };
        if (timeout_ms < 0) {
            data_cv_.wait(lock, ready);
        } else {
            data_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
        }
        if (woken_) {
            woken_ = false;
            return false;
        }
        return !items_.empty();
    }

    // Ends the consumer's current or next wait.
    void _wake_consumer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            woken_ = true;
        }
        data_cv_.notify_all();
    }

    // Drops a wake-up that no wait has taken (one left from an earlier session).
    void _forget_wake() {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = false;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable data_cv_;
    std::deque<T> items_;
    int maxsize_ = default_maxsize;
    bool woken_ = false;
    std::atomic<qint64> dropped_{0};
};

// The three kinds of item the device link hands over are compiled once.
extern template class Queues_Class<QByteArray>;
extern template class Queues_Class<Parsed_Frame>;
extern template class Queues_Class<Response_Record>;
