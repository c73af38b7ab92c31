#include "APP/GUI_Lib/ComboBox_Class.h"

#include "APP/GUI_Lib/LineEdit_Class.h"
#include "APP/GUI_Lib/Picture_Finder.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <iostream>
#include <utility>

ComboBoxClass::ComboBoxClass(QWidget *parent, const QString &name, QPoint location_xy,
                             QSize size_wl) {
    // The arrow picture is looked up like every other (started anywhere).
    _set_style(Picture_Finder::Style(QString::fromUtf8(FIXED_STYLE)));
    _set_name(name);
    _set_parent(parent);
    _set_location(location_xy.x(), location_xy.y());
    _set_size(size_wl.width(), size_wl.height());
    take_wheel_only_with_focus();
    // The list's items are drawn as a list's, in the list's colours (the sheet's
    // QAbstractItemView rule); drawn as menu entries they took the box's own white for the
    // chosen item's highlight as well as its text.
    setItemDelegate(new QStyledItemDelegate(this));
}

bool ComboBoxClass::_set_style(const QString &style) {
    try {
        setStyleSheet(style);
        return true;
    } catch (...) {
        std::cout << "HHH" << std::endl;
        return false;
    }
}

void ComboBoxClass::_set_item(const QStringList &items) {
    addItems(items);
}

void ComboBoxClass::_set_current_text(const QVariant &value) {
    setCurrentText(value.toString());
}

void ComboBoxClass::_set_validator(const QValidator *validator) {
    setValidator(validator);
}

void ComboBoxClass::_set_editable(bool editable) {
    if (!editable || edit)
        return;
    edit = new QLineEdit(this);
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::editingFinished, this, &ComboBoxClass::_input_validator);
    edit->setFont(font());
    setLineEdit(edit);
    setEditable(true);
    // A typed entry must not become an item: the clamp reads the first and last items as the
    // range.
    setInsertPolicy(QComboBox::NoInsert);
}

void ComboBoxClass::_set_suffix_string(const QString &suffix) {
    this->suffix = suffix;
    _set_suffix();
}

void ComboBoxClass::_set_suffix() {
    const QString value = _get_value();
    if (value.endsWith(suffix))
        return;
    QString bare = value;
    bare.remove(QLatin1Char(' '));
    // What does not read as a number is left as it stands.
    if (!LineEditClass::is_decimal_text(bare))
        return;
    setCurrentText(LineEditClass::shortest_text(LineEditClass::read_number(bare)) + suffix);
}

void ComboBoxClass::_set_format(const QString &format) {
    this->format = format;
}

void ComboBoxClass::_set_default(const std::optional<QVariant> &value) {
    setCurrentText(value ? value->toString() : itemText(0));
}

QString ComboBoxClass::_get_value() const {
    QString value = currentText();
    if (!suffix.isEmpty())
        value.remove(suffix);
    return value;
}

void ComboBoxClass::_mouse_press_event(QMouseEvent *) {
    if (!isEditable())
        return;
    const QString value = _get_value();
    setCurrentText(value);
    temp_value = value;
}

void ComboBoxClass::_input_validator() {
    const QString input = _get_value();
    bool valid = false;
    if (format == QLatin1String("Integer")) {
        valid = LineEditClass::is_digit_text(input);
    } else if (format == QLatin1String("Float")) {
        valid = LineEditClass::is_decimal_text(input);
    } else if (format == QLatin1String("String")) {
        valid = true;
    }
    if (!valid) {
        setCurrentText(temp_value);
        return;
    }
    if (format != QLatin1String("String") && count() > 0) {
        // Items are taken to be in ascending order.
        const double number = LineEditClass::read_number(input);
        const std::optional<double> last = item_number(count() - 1);
        const std::optional<double> first = item_number(0);
        if (last && number > *last) {
            setCurrentText(itemText(count() - 1).remove(suffix));
        } else if (first && number < *first) {
            setCurrentText(itemText(0).remove(suffix));
        }
    }
    _set_suffix();
}

std::optional<double> ComboBoxClass::item_number(int index) const {
    QString text = itemText(index);
    if (!suffix.isEmpty())
        text.remove(suffix);
    text = text.trimmed();
    if (!LineEditClass::is_decimal_text(text))
        return std::nullopt;
    return LineEditClass::read_number(text);
}

void ComboBoxClass::showPopup() {
    if (deferred_popup) {
        // A second click before the list is in asks nothing more.
        if (!std::exchange(popup_asked, true)) {
            emit popupAboutToBeShown();
        }
        return;
    }
    emit popupAboutToBeShown();
    QComboBox::showPopup();
}

void ComboBoxClass::Show_Popup_Now() {
    if (!std::exchange(popup_asked, false) || !isVisible()) {
        return;
    }
    QComboBox::showPopup();
}

void ComboBoxClass::wheelEvent(QWheelEvent *event) {
    if (!refuse_unfocused_wheel(event))
        QComboBox::wheelEvent(event);
}

void ComboBoxClass::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && !view()->isVisible()) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool ComboBoxClass::eventFilter(QObject *watched, QEvent *event) {
    if (edit && watched == edit && event->type() == QEvent::MouseButtonPress) {
        _mouse_press_event(static_cast<QMouseEvent *>(event));
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}
