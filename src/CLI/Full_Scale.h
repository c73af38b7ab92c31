#pragma once

// The full-scale VOUT1 of the commands that compute VOUT1, read as the
// window's spin boxes take it: same range, same default, three decimals.

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>

class Full_Scale {
public:
    // --full-scale FS
    static QCommandLineOption Option();
    // The option's value, or the window's default when it is not given;
    // prints the failure and gives none when it is out of range.
    static std::optional<double> Value(const QCommandLineParser &parser);
    // The value a spin box with three decimals holds when given this one.
    static double As_Shown(double value);
};
