#pragma once

// An optional upper bound on the VOUT1 a write may set, shared by the window
// and the command line: a write above it is refused before anything is sent.

#include <QString>

#include <optional>

class Vout_Limit {
public:
    // The line that refuses code at full scale fs under limit max_vout (in
    // volts); none when the code's VOUT1 is within it.
    static std::optional<QString> Refusal(int code, double fs, double max_vout);
    // The same for every code from first to last (a sweep).
    static std::optional<QString> Refusal(int first, int last, double fs, double max_vout);
    // The highest code whose VOUT1 is within the limit; -1 when none is.
    static int Highest_Code(double fs, double max_vout);
};
