/*
 * The constructor sets parent, style, name, position, size, frame shape and shadow in that order;
 * the two frame setters pass straight through to QFrame.
 */
#include "APP/GUI_Lib/Frame_Class.h"

FrameClass::FrameClass(QWidget *parent, const QString &name, QPoint location_xy, QSize size_wl,
                       const QString &style, QFrame::Shape shape, QFrame::Shadow shadow) {
    _set_parent(parent);
    _set_style(style);
    _set_name(name);
    _set_location(location_xy.x(), location_xy.y());
    _set_size(size_wl.width(), size_wl.height());
    _set_shape(shape);
    _set_shadow(shadow);
}

void FrameClass::_set_shape(QFrame::Shape shape) {
    setFrameShape(shape);
}

void FrameClass::_set_shadow(QFrame::Shadow shadow) {
    setFrameShadow(shadow);
}
