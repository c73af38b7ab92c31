#pragma once

// Bounds a window that lays itself out (and can be resized) by its screen: it
// opens no larger than the available area, its frame included, and centred
// on it; its layouts share out the room. On a large enough screen it keeps
// its size.

#include <QRect>

class QWidget;

class Screen_Fit {
public:
    // With the available area of the screen the window will open on.
    static void Bound(QWidget *window);
    static void Bound(QWidget *window, const QRect &available);
};
