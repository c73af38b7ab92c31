/*
 * Checks single codes and code ranges against a VOUT1 limit and builds the refusal line shown to
 * the user. Every comparison uses the VOUT1 that PPC_Calculator gives for the code, as a double.
 */
#include "Evaluation/Vout_Limit.h"

#include "Evaluation/PPC_Calculator.h"

namespace {
// VOUT1 as it is shown and written to files (three decimals): the limit is
// compared with what the user reads.
double Shown_Vout(double fs, int code) {
    return PPC_Calculator::Compute_VOUT(fs, code).toDouble();
}

QString Volts(double value) {
    return QString::number(value, 'f', 3);
}
} // namespace

std::optional<QString> Vout_Limit::Refusal(int code, double fs, double max_vout) {
    const double vout = Shown_Vout(fs, code);
    if (vout <= max_vout) {
        return std::nullopt;
    }
    return QStringLiteral("PPC code %1 (VOUT1 %2 V) not written: above the VOUT1 limit of %3 V.")
        .arg(code)
        .arg(Volts(vout), Volts(max_vout));
}

std::optional<QString> Vout_Limit::Refusal(int first, int last, double fs, double max_vout) {
    // The scan stops at the first code over the limit. The line names the sweep's last code and
    // that code, and adds the highest allowed code only when Highest_Code is at least first. For
    // example, in a sweep of 100..255 where 201 is the first code over, the line names 255 and
    // 201.
    for (int code = first; code <= last; ++code) {
        if (Shown_Vout(fs, code) > max_vout) {
            const int highest = Highest_Code(fs, max_vout);
            return QStringLiteral("Sweep to PPC code %1 not started: PPC code %2 (VOUT1 %3 V) is "
                                  "above the VOUT1 limit of %4 V%5.")
                .arg(last)
                .arg(code)
                .arg(Volts(Shown_Vout(fs, code)), Volts(max_vout),
                     highest >= first
                         ? QStringLiteral("; the highest code within it is %1").arg(highest)
                         : QString());
        }
    }
    return std::nullopt;
}

int Vout_Limit::Highest_Code(double fs, double max_vout) {
    int highest = -1;
    // All 256 codes are scanned and the last one within the limit is kept, without assuming VOUT1
    // rises with the code.
    for (int code = 0; code <= 255; ++code) {
        if (Shown_Vout(fs, code) <= max_vout) {
            highest = code;
        }
    }
    return highest;
}
