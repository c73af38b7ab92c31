#ifndef SPINBOX_CLASS_H
#define SPINBOX_CLASS_H

#include "APP/GUI_Lib/Kit_Widget.h"
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QSpinBox>
#include <QString>

// Whole-number field that announces every change made by stepping (arrows, keys, wheel).
class SpinBoxClass : public KitWidget<QSpinBox> {
    Q_OBJECT
public:
    explicit SpinBoxClass(QWidget *parent = nullptr, const QString &name = QString(),
                          QPoint location_xy = QPoint(0, 0), QSize size_wl = QSize(20, 20),
                          const QString &style = QString::fromUtf8(KIT_NUMBER_BOX_STYLE));

    void stepBy(int steps) override;

    void _set_minimum(int minimum);
    void _set_maximum(int maximum);
    void _set_range(int minimum, int maximum);
    int _get_value() const;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

signals:
    // A step changed the value; emitted after the change, once per stepBy.
    void stepChanged();
    // A typed character was refused (out of range or format); the box is
    // marked and message says what it takes.
    void keystroke_refused(const QString &message);
};

#endif // SPINBOX_CLASS_H
