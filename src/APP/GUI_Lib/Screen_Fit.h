#pragma once

// Fits a fixed-size main window onto a screen smaller than the window: the
// window opens no larger than the available area and its content, laid out
// exactly as before, scrolls inside it. On a large enough screen nothing
// changes.

#include <QRect>

class QMainWindow;

class Screen_Fit {
public:
    // With the primary screen's available area.
    static void Fit(QMainWindow *window);
    // true when the window had to shrink (its content now scrolls).
    static bool Fit(QMainWindow *window, const QRect &available);
};
