/*
 * A volt spin box that takes the wheel only while it has focus, signals each step that actually
 * moved the value and reports refused keystrokes along with the allowed range. Key presses are
 * judged after the base class has handled them, against the text and cursor position captured
 * beforehand.
 */
#include "APP/GUI_Lib/DoubleSpinbox_Class.h"

#include "APP/GUI_Lib/Refused_Key.h"

#include <QKeyEvent>
#include <QLineEdit>

DoubleSpinBoxClass::DoubleSpinBoxClass(QWidget *parent, const QString &name, QPoint location_xy,
                                       QSize size_wl, const QString &style) {
    _set_parent(parent);
    _set_style(style);
    _set_name(name);
    _set_location(location_xy.x(), location_xy.y());
    _set_size(size_wl.width(), size_wl.height());
    take_wheel_only_with_focus();
    setDecimals(3);
    setSuffix(QStringLiteral(" V"));
}

void DoubleSpinBoxClass::stepBy(int steps) {
    // Comparing the value before and after keeps a clamped step silent: at a maximum of 5,
    // stepBy(1) leaves 5 and emits nothing.
    const double before = value();
    QDoubleSpinBox::stepBy(steps);
    if (value() != before)
        emit stepChanged();
}

void DoubleSpinBoxClass::wheelEvent(QWheelEvent *event) {
    if (!refuse_unfocused_wheel(event))
        QDoubleSpinBox::wheelEvent(event);
}

void DoubleSpinBoxClass::_set_minimum(double minimum) {
    setMinimum(minimum);
}

void DoubleSpinBoxClass::_set_maximum(double maximum) {
    setMaximum(maximum);
}

void DoubleSpinBoxClass::_set_range(double minimum, double maximum) {
    setRange(minimum, maximum);
}

double DoubleSpinBoxClass::_get_value() const {
    return value();
}

void DoubleSpinBoxClass::keyPressEvent(QKeyEvent *event) {
    // Captured before the base handling so that Refused_Key can tell whether the key changed the
    // text.
    const QString before = lineEdit()->text();
    const int cursor = lineEdit()->cursorPosition();
    QDoubleSpinBox::keyPressEvent(event);
    if (Refused_Key::Refused(event, before, cursor, lineEdit())) {
        const QString message =
            Refused_Key::Message(event, QStringLiteral("%1 to %2")
                                            .arg(textFromValue(minimum()) + suffix(),
                                                 textFromValue(maximum()) + suffix()));
        Refused_Key::Show(this, message);
        emit keystroke_refused(message);
    }
}
