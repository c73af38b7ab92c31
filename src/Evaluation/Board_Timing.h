#pragma once

// What this board, behind this line, is measured to do: how soon and how
// evenly it answers. A connection learns it from the version handshake and
// from every answered PPC write; the matching of answers to writes rests on
// it, never on an assumed answer time.
//
// - floor: the shortest round trip of the recent answers that were taken
//   (an answer that came too soon is a surplus and never measured);
// - spread: how far the recent round trips reach above the floor (the
//   ninetieth percentile less the floor);
// - an answer complete in under a fifth of the floor was on its way before
//   its write (Earliest_Complete_Ns): a board that now and then answers far
//   sooner than it mostly does is not taken for one that doubles answers;
// - an answer in timing lies within the recent answers' range, widened by a
//   tolerance; one outside it may belong to another write (In_Timing).
// Version answers are kept apart from PPC answers: the board answers the
// version itself, while a PPC answer waits for the chip.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

class Board_Timing {
public:
    enum class Kind { Version, Ppc };

    // Answers that make the measure of one kind, the newest kept.
    static constexpr std::size_t KEPT = 32;
    // Answers of a kind before its timing is taken as known.
    static constexpr std::size_t ESTABLISHED = 2;
    // Answers of a kind before its floor turns answers away: one slow answer
    // alone says little of how soon the board can answer.
    static constexpr std::size_t FLOOR_SAMPLES = 4;
    // A complete answer in under this part of the floor is not the write's.
    static constexpr int FLOOR_FRACTION = 5;

    void Reset();
    void Add(Kind kind, std::int64_t round_trip_ns);

    std::size_t Count(Kind kind) const { return of(kind).kept.size(); }
    bool Established(Kind kind) const { return Count(kind) >= ESTABLISHED; }
    // 0 while nothing of that kind was measured.
    std::int64_t Floor_Ns(Kind kind) const;
    std::int64_t Median_Ns(Kind kind) const;
    std::int64_t Spread_Ns(Kind kind) const;

    // The earliest that a complete answer of that kind can be this write's
    // own, counted from the write: a fifth of the floor. Until enough PPC answers
    // were measured, the version answers' floor stands for theirs (a PPC
    // answer takes no less than a version answer).
    std::int64_t Earliest_Complete_Ns(Kind kind) const;
    // Whether a round trip lies within what this board does; nullopt while
    // the timing of that kind is not known yet.
    std::optional<bool> In_Timing(Kind kind, std::int64_t round_trip_ns) const;
    // How long after an answer a second copy of it can still come: the
    // board's spread and a millisecond for the threads that hand it on.
    std::int64_t Quiet_After_Answer_Ns() const;
    // How long the end of a run listens after its last answer: long enough
    // for the board to answer once more (its median round trip and spread).
    std::int64_t Final_Listen_Ns() const;
    // How long the line is held after an answer that came outside this
    // board's timing, so that the write's own answer, if it is still on its
    // way, shows itself before anything else is written.
    std::int64_t Hold_After_Odd_Answer_Ns() const;

private:
    // The recent round trips of one kind, and what they show, worked out
    // once per answer: the matching reads them on every write.
    struct Measure {
        std::deque<std::int64_t> kept;
        std::int64_t floor = 0;
        std::int64_t median = 0;
        std::int64_t p90 = 0;
    };
    const Measure &of(Kind kind) const { return kind == Kind::Version ? version_ : ppc_; }

    Measure version_;
    Measure ppc_;
};
