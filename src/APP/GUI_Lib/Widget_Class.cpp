/*
 * Builds a widget by handing the constructor's five arguments to KitWidget's apply_basics, and
 * passes each window setter and show straight to the matching QWidget call under the library's
 * underscore names.
 */
#include "APP/GUI_Lib/Widget_Class.h"

WidgetClass::WidgetClass(QWidget *parent, const QString &name, QPoint location_xy, QSize size_wl,
                         const QString &style) {
    // Every argument goes through apply_basics, so a widget made here gets its name, place, size
    // and style at construction and not later.
    apply_basics(parent, name, location_xy, size_wl, style);
}

void WidgetClass::_set_window_flags(Qt::WindowFlags flags) {
    setWindowFlags(flags);
}

void WidgetClass::_set_window_title(const QString &title) {
    setWindowTitle(title);
}

void WidgetClass::_set_window_icon(const QIcon &icon) {
    setWindowIcon(icon);
}

void WidgetClass::_set_window_modality(Qt::WindowModality modality) {
    setWindowModality(modality);
}

void WidgetClass::_show() {
    show();
}
