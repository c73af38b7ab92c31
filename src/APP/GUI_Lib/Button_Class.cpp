/*
 * Builds a push button from one constructor call, and it can paint itself turned a quarter turn.
 * The constructor hands parent, name, geometry and style to apply_basics, then applies each
 * optional piece only when it is given. When the rotated flag is set, paintEvent draws through a
 * rotated painter, using a style option whose size is swapped by getSyleOptions.
 */
#include "APP/GUI_Lib/Button_Class.h"

#include <QStylePainter>

ButtonClass::ButtonClass(QWidget *parent, const QString &name, QPoint location_xy, QSize size_wl,
                         const QString &style, const std::optional<QIcon> &icon, QSize icon_size,
                         bool b_enable, const std::optional<QString> &tooltip,
                         const std::optional<QString> &label,
                         const std::function<void()> &click_destination, const QCursor &cursor,
                         bool rotated, double rotation_angle) {
    apply_basics(parent, name, location_xy, size_wl, style);
    _set_icon_size(icon_size);
    _set_enabled(b_enable);
    if (tooltip)
        _set_tooltip(*tooltip);
    _set_cursor(cursor);
    // An empty std::function is never connected, so such a button does nothing when clicked.
    if (click_destination)
        _clicked(click_destination);
    _set_rotated(rotated);
    if (rotated)
        _set_rotation_angle(rotation_angle);
    if (label)
        _set_text(*label);
    if (icon)
        _set_icon(*icon);
}

void ButtonClass::_set_icon(const QIcon &icon) {
    setIcon(icon);
}

void ButtonClass::_set_icon_size(const QSize &size) {
    setIconSize(size);
}

void ButtonClass::_set_tooltip(const QString &text) {
    setToolTip(text);
}

void ButtonClass::_set_text(const QString &text) {
    setText(text);
}

void ButtonClass::_set_rotated(bool rotated) {
    this->rotated = rotated;
    // This repaints at once, so switching between the plain and rotated paths shows without
    // waiting for another paint.
    update();
}

void ButtonClass::_set_rotation_angle(double angle) {
    rotation_angle = angle;
}

QStyleOptionButton ButtonClass::getSyleOptions() const {
    QStyleOptionButton option;
    option.initFrom(this);
    // The rectangle is height by width because the painter draws in rotated coordinates, where the
    // button's sides are swapped.
    option.rect.setSize(QSize(height(), width()));
    option.text = text();
    return option;
}

void ButtonClass::paintEvent(QPaintEvent *event) {
    // An unrotated button keeps the stock QPushButton painting unchanged.
    if (!rotated) {
        QPushButton::paintEvent(event);
        return;
    }
    // Turned a quarter turn: (x, y) of the painter lands on (y, h - x) of the button, so a
    // rectangle h wide and w high covers it and the text reads from the bottom edge upwards.
    QStylePainter painter(this);
    painter.rotate(270);
    painter.translate(-height(), 0);
    painter.drawControl(QStyle::CE_PushButton, getSyleOptions());
    painter.end();
}
