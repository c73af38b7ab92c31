#pragma once

#include <QPointF>
#include <QString>

// The arithmetic of the PPC calculator and its chart, free of widgets.
// Code n sets VOUT1 to (n + 1) / 252 of the full scale; codes 251 to 255
// give the full scale. Every rounding is half to even on the exact binary value.
class PPC_Calculator {
public:
    // VOUT1 of a code at full scale fs, as text with exactly three decimals.
    static QString Compute_VOUT(double fs, int code);
    // The code for a target VOUT1 at full scale fs, 0 to 251 whatever the
    // inputs (a full scale of 0, infinities, NaN, negatives).
    static int Compute_PPC(double fs, double vout);
    // The value with exactly three decimals, rounded half to even.
    static QString Three_Decimals(double value);
    // Upper end of the VOUT1 axis: the smallest whole number not below fs + 2.
    static int Axis_Max(double fs);
    // Major tick count of the VOUT1 axis running from 0 to axis_max.
    static int Axis_Tick_Count(int axis_max);
    // Where the "Warning: 6 V" label sits, out of the way of the transfer line.
    static QPointF Warning_Label_Point(double fs);
    // The index-th (from 0) blank-separated word of text, or an empty text.
    static QString Word(const QString &text, int index);
};
