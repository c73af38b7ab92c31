#ifndef DOUBLESPINBOX_CLASS_H
#define DOUBLESPINBOX_CLASS_H

#include "APP/GUI_Lib/Kit_Widget.h"
#include <QDoubleSpinBox>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>

// Volt field (3 decimals, suffix " V") that announces every change made by stepping.
class DoubleSpinBoxClass : public KitWidget<QDoubleSpinBox> {
    Q_OBJECT
public:
    explicit DoubleSpinBoxClass(QWidget *parent = nullptr, const QString &name = QString(),
                                QPoint location_xy = QPoint(0, 0), QSize size_wl = QSize(20, 20),
                                const QString &style = QString::fromUtf8(KIT_NUMBER_BOX_STYLE));

    void stepBy(int steps) override;

    void _set_minimum(double minimum);
    void _set_maximum(double maximum);
    void _set_range(double minimum, double maximum);
    double _get_value() const;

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

#endif // DOUBLESPINBOX_CLASS_H
