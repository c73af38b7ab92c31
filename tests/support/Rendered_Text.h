#pragma once

// Reading text back from a rendering: how the ink of a grabbed widget stands out from its
// background, and the tool tip on screen.

#include <QApplication>
#include <QColor>
#include <QHash>
#include <QHelpEvent>
#include <QImage>
#include <QWidget>

namespace rendered {

// A see-through pixel counts as black, as on a screen without a compositor.
inline QRgb Opaque(QRgb pixel) {
    return qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

struct Ink {
    QColor background; // the commonest colour
    int pixels = 0;    // pixels that differ from it by more than half the grey scale
};

inline Ink Read_Ink(const QImage &grabbed) {
    const QImage image = grabbed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[Opaque(image.pixel(x, y))];
    }
    QRgb commonest = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    Ink ink{QColor(commonest), 0};
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (qAbs(qGray(it.key()) - qGray(commonest)) > 128)
            ink.pixels += it.value();
    }
    return ink;
}

// The tool tip being shown, if any.
inline QWidget *Shown_Tool_Tip() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Asks the widget for its tool tip at pos, as a resting pointer does; the tip shown, if any.
// Read at once: the window system's events that follow may close a tip over an open list.
inline QWidget *Show_Tool_Tip(QWidget *widget, QPoint pos) {
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &help);
    return Shown_Tool_Tip();
}

} // namespace rendered
