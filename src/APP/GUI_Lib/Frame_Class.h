/*
 * Declares FrameClass, a KitWidget over QFrame whose defaults give a 20 by 20 styled, raised panel
 * named New_Frame at the origin, with setters for the frame's shape and shadow.
 */
#ifndef FRAME_CLASS_H
#define FRAME_CLASS_H

#include "APP/GUI_Lib/Kit_Widget.h"
#include <QFrame>
#include <QPoint>
#include <QSize>
#include <QString>

class FrameClass : public KitWidget<QFrame> {
    Q_OBJECT
public:
    explicit FrameClass(QWidget *parent = nullptr,
                        const QString &name = QStringLiteral("New_Frame"),
                        QPoint location_xy = QPoint(0, 0), QSize size_wl = QSize(20, 20),
                        const QString &style = QString(), QFrame::Shape shape = QFrame::StyledPanel,
                        QFrame::Shadow shadow = QFrame::Raised);

    void _set_shape(QFrame::Shape shape);
    void _set_shadow(QFrame::Shadow shadow);
};

#endif // FRAME_CLASS_H
