#include "Evaluation/PPC_Calculator.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <charconv>
#include <iterator>

QString PPC_Calculator::Three_Decimals(double value) {
    // to_chars rounds the exact binary value, ties to even, and, unlike
    // printf, never writes the user's decimal comma; Qt's own formatting
    // would turn 0.0625 into 0.063.
    char text[400];
    const auto result =
        std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, 3);
    return QString::fromLatin1(text, int(result.ptr - text));
}

QString PPC_Calculator::Compute_VOUT(double fs, int code) {
    const double vout = fs / 252.0 * (code + 1);
    const QString rounded = Three_Decimals(vout);
    if (rounded.toDouble() > fs) {
        return Three_Decimals(fs);
    }
    return rounded;
}

int PPC_Calculator::Compute_PPC(double fs, double vout) {
    // nearbyint rounds in the current mode, which is to nearest, ties to even.
    const double code = std::nearbyint(vout * 252.0 / fs - 1.0);
    // A full scale of 0, or a NaN among the inputs, gives NaN, which clamp
    // passes through and no int can hold; it counts as the lowest code.
    if (!(code > 0.0)) {
        return 0;
    }
    return static_cast<int>(std::min(code, 251.0));
}

int PPC_Calculator::Axis_Max(double fs) {
    return static_cast<int>(std::ceil(fs + 2.0));
}

int PPC_Calculator::Axis_Tick_Count(int axis_max) {
    const bool even = axis_max % 2 == 0;
    if (axis_max >= 10) {
        return even ? 11 : 10;
    }
    return even ? axis_max + 1 : axis_max;
}

QPointF PPC_Calculator::Warning_Label_Point(double fs) {
    return fs <= 6.0 ? QPointF(20, 4.5) : QPointF(240, 4.5);
}

QString PPC_Calculator::Word(const QString &text, int index) {
    const QStringList words = text.split(QLatin1Char(' '));
    return index < words.size() ? words.at(index) : QString();
}
