#include "Evaluation/Board_Timing.h"

#include <algorithm>
#include <vector>

namespace {
constexpr std::int64_t MS = 1'000'000;
} // namespace

void Board_Timing::Reset() {
    version_.clear();
    ppc_.clear();
}

void Board_Timing::Add(Kind kind, std::int64_t round_trip_ns) {
    std::deque<std::int64_t> &kept = kind == Kind::Version ? version_ : ppc_;
    kept.push_back(std::max<std::int64_t>(0, round_trip_ns));
    if (kept.size() > KEPT) {
        kept.pop_front();
    }
}

std::int64_t Board_Timing::Percentile_Ns(Kind kind, int percent) const {
    const std::deque<std::int64_t> &kept = of(kind);
    if (kept.empty()) {
        return 0;
    }
    std::vector<std::int64_t> sorted(kept.begin(), kept.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted[((sorted.size() - 1) * std::size_t(percent) + 50) / 100];
}

std::int64_t Board_Timing::Floor_Ns(Kind kind) const {
    return Percentile_Ns(kind, 0);
}

std::int64_t Board_Timing::Median_Ns(Kind kind) const {
    return Percentile_Ns(kind, 50);
}

std::int64_t Board_Timing::Spread_Ns(Kind kind) const {
    return Percentile_Ns(kind, 90) - Floor_Ns(kind);
}

std::int64_t Board_Timing::Earliest_Complete_Ns(Kind kind) const {
    if (Count(kind) >= FLOOR_SAMPLES) {
        return Floor_Ns(kind) / FLOOR_FRACTION;
    }
    return kind == Kind::Ppc ? Floor_Ns(Kind::Version) / FLOOR_FRACTION : 0;
}

std::optional<bool> Board_Timing::In_Timing(Kind kind, std::int64_t round_trip_ns) const {
    if (!Established(kind)) {
        return std::nullopt;
    }
    const std::int64_t floor = Floor_Ns(kind);
    const std::int64_t spread = Spread_Ns(kind);
    // A board's answers wander a little: a millisecond, a quarter of its
    // answer time or its own spread, whichever is most.
    const std::int64_t tolerance = std::max({MS, floor / 4, spread});
    return round_trip_ns >= floor - tolerance &&
           round_trip_ns <= Percentile_Ns(kind, 90) + tolerance;
}

std::int64_t Board_Timing::Quiet_After_Answer_Ns() const {
    return Spread_Ns(Kind::Ppc) + MS;
}

std::int64_t Board_Timing::Final_Listen_Ns() const {
    return Median_Ns(Kind::Ppc) + Spread_Ns(Kind::Ppc) + MS;
}

std::int64_t Board_Timing::Hold_After_Odd_Answer_Ns() const {
    return 2 * Median_Ns(Kind::Ppc) + Spread_Ns(Kind::Ppc) + 2 * MS;
}
