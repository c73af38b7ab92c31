#pragma once

// Fits a fixed-size main window onto a screen smaller than the window: the
// window opens no larger than the available area and shows all of its
// content, laid out exactly as before, scaled down as a whole to fit. On a
// large enough screen nothing changes.
//
// A window that lays itself out (and can be resized) is bounded instead:
// it opens no larger than the available area, its frame included, and
// centred on it; its layouts share out the room.

#include <QRect>

class QGraphicsView;
class QMainWindow;
class QWidget;

class Screen_Fit {
public:
    // With the available area of the screen the window will open on.
    static void Fit(QMainWindow *window);
    // true when the window had to shrink (its content is now shown scaled).
    static bool Fit(QMainWindow *window, const QRect &available);
    // The view that shows the scaled content; nullptr when not fitted.
    static QGraphicsView *View(QMainWindow *window);

    // With the available area of the screen the window will open on.
    static void Bound(QWidget *window);
    static void Bound(QWidget *window, const QRect &available);
};
