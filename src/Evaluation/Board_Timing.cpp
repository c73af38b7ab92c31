#include "Evaluation/Board_Timing.h"

#include <algorithm>
#include <vector>

namespace {
constexpr std::int64_t MS = 1'000'000;
} // namespace

void Board_Timing::Reset() {
    version_ = Measure{};
    ppc_ = Measure{};
}

void Board_Timing::Add(Kind kind, std::int64_t round_trip_ns) {
    Measure &measure = kind == Kind::Version ? version_ : ppc_;
    measure.kept.push_back(std::max<std::int64_t>(0, round_trip_ns));
    if (measure.kept.size() > KEPT) {
        measure.kept.pop_front();
    }
    std::vector<std::int64_t> sorted(measure.kept.begin(), measure.kept.end());
    std::sort(sorted.begin(), sorted.end());
    const auto percentile = [&sorted](std::size_t percent) {
        return sorted[((sorted.size() - 1) * percent + 50) / 100];
    };
    measure.floor = sorted.front();
    measure.median = percentile(50);
    measure.p90 = percentile(90);
}

std::int64_t Board_Timing::Floor_Ns(Kind kind) const {
    return of(kind).floor;
}

std::int64_t Board_Timing::Median_Ns(Kind kind) const {
    return of(kind).median;
}

std::int64_t Board_Timing::Spread_Ns(Kind kind) const {
    return of(kind).p90 - of(kind).floor;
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
    // Nothing makes a real answer come sooner than the board's own floor; a
    // busy machine only makes it look later. So the early side allows a
    // quarter of the floor, and the late side a millisecond, a quarter of
    // the floor or the board's spread, whichever is most.
    const std::int64_t late_tolerance = std::max({MS, floor / 4, Spread_Ns(kind)});
    return round_trip_ns >= floor - floor / 4 && round_trip_ns <= of(kind).p90 + late_tolerance;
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
