#pragma once

// While it lives, the windows list the ports slowly: the system's own list,
// handed over ms milliseconds after it was asked for, as when the system's
// enumeration takes its time. Counts the listings begun and ended; the counts
// outlive it, as a listing under way may.

#include "APP/APP_Wrapper.h"
#include "Evaluation/Port_Lister.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class Slow_Listing {
public:
    explicit Slow_Listing(int ms) {
        Port_Lister::Set_Default_Lister([counts = counts_, ms] {
            ++counts->begun;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            Port_List ports = APP_Wrapper::APP_Available_Ports();
            ++counts->ended;
            return ports;
        });
    }
    ~Slow_Listing() { Port_Lister::Set_Default_Lister({}); }
    Slow_Listing(const Slow_Listing &) = delete;
    Slow_Listing &operator=(const Slow_Listing &) = delete;

    int Begun() const { return counts_->begun; }
    int Ended() const { return counts_->ended; }

private:
    struct Counts {
        std::atomic<int> begun{0};
        std::atomic<int> ended{0};
    };
    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};
