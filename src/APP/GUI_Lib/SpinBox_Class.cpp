/*
 * A whole-number box that takes the wheel only when focused and signals value changes made by
 * stepping. It flags a typed character that QSpinBox discarded with a mark, a tool tip and a
 * signal.
 */
#include "APP/GUI_Lib/SpinBox_Class.h"

#include "APP/GUI_Lib/Refused_Key.h"

#include <QKeyEvent>
#include <QLineEdit>

SpinBoxClass::SpinBoxClass(QWidget *parent, const QString &name, QPoint location_xy, QSize size_wl,
                           const QString &style) {
    _set_parent(parent);
    _set_style(style);
    _set_name(name);
    _set_location(location_xy.x(), location_xy.y());
    _set_size(size_wl.width(), size_wl.height());
    take_wheel_only_with_focus();
}

void SpinBoxClass::stepBy(int steps) {
    // Comparing before and after means that a step the range stops, such as up at the maximum,
    // emits nothing.
    const int before = value();
    QSpinBox::stepBy(steps);
    if (value() != before)
        emit stepChanged();
}

void SpinBoxClass::wheelEvent(QWheelEvent *event) {
    if (!refuse_unfocused_wheel(event))
        QSpinBox::wheelEvent(event);
}

void SpinBoxClass::_set_minimum(int minimum) {
    setMinimum(minimum);
}

void SpinBoxClass::_set_maximum(int maximum) {
    setMaximum(maximum);
}

void SpinBoxClass::_set_range(int minimum, int maximum) {
    setRange(minimum, maximum);
}

int SpinBoxClass::_get_value() const {
    return value();
}

void SpinBoxClass::keyPressEvent(QKeyEvent *event) {
    // Text and cursor are read before QSpinBox handles the key, so that a character the box
    // rejects shows up as both being unchanged.
    const QString before = lineEdit()->text();
    const int cursor = lineEdit()->cursorPosition();
    QSpinBox::keyPressEvent(event);
    if (Refused_Key::Refused(event, before, cursor, lineEdit())) {
        const QString message =
            Refused_Key::Message(event, QStringLiteral("%1 to %2").arg(minimum()).arg(maximum()));
        // The message names the current range, e.g. "0 to 255".
        Refused_Key::Show(this, message);
        emit keystroke_refused(message);
    }
}
