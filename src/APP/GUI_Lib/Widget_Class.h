/*
 * Declares WidgetClass, a KitWidget over QWidget that also exposes window flags, title, icon,
 * modality and show under underscore names.
 */
#ifndef WIDGET_CLASS_H
#define WIDGET_CLASS_H

#include "APP/GUI_Lib/Kit_Widget.h"
#include <QIcon>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class WidgetClass : public KitWidget<QWidget> {
    Q_OBJECT
public:
    // With no arguments the widget has no parent, is called New_Widget, sits at 0,0, measures 20
    // by 20 and has an empty style.
    explicit WidgetClass(QWidget *parent = nullptr,
                         const QString &name = QStringLiteral("New_Widget"),
                         QPoint location_xy = QPoint(0, 0), QSize size_wl = QSize(20, 20),
                         const QString &style = QString());

    void _set_window_flags(Qt::WindowFlags flags);
    void _set_window_title(const QString &title);
    void _set_window_icon(const QIcon &icon);
    void _set_window_modality(Qt::WindowModality modality);
    void _show();
};

#endif // WIDGET_CLASS_H
