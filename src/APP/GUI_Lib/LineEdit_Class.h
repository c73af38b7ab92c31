#ifndef LINEEDIT_CLASS_H
#define LINEEDIT_CLASS_H

#include "APP/GUI_Lib/Kit_Widget.h"
#include <QFont>
#include <QLineEdit>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariant>

class QValidator;

// A one-line field that checks an entry when editing ends and puts the remembered text back
// when the entry is not acceptable. Formats: "String", "Integer", "Float". Starts read-only.
class LineEditClass : public KitWidget<QLineEdit> {
    Q_OBJECT
public:
    explicit LineEditClass(QWidget *parent = nullptr,
                           const QString &name = QStringLiteral("New_LineEdit"),
                           QPoint location_xy = QPoint(0, 0), QSize size_wl = QSize(20, 20),
                           const QString &style = QString(),
                           const QFont &font = QFont(QStringLiteral("Arial")),
                           const QVariant &text = QString(),
                           const QString &format = QStringLiteral("String"),
                           double num_min = -100000, double num_max = 100000);

    // Any value: shown in its text form (QVariant::toString()).
    void _set_text(const QVariant &value);
    void _set_validator(const QValidator *validator);
    void _set_format(const QString &format);
    void _set_num_min(double num_min);
    void _set_num_max(double num_max);
    void _set_alignment(Qt::Alignment alignment);
    void _set_read_only(bool read_only);

    QString _get_value() const;
    QString _get_format() const { return format; }
    double _get_num_min() const { return num_min; }
    double _get_num_max() const { return num_max; }
    QString _get_temp_value() const { return temp_value; }

    // Connects editingFinished to the handler; it runs after the validator, so it sees the
    // checked and clamped text. Takes any callable, or a receiver and one of its members.
    template <typename Handler> QMetaObject::Connection _edit_finished_signal(Handler &&handler) {
        return connect(this, &QLineEdit::editingFinished, this, std::forward<Handler>(handler));
    }
    template <typename Receiver, typename Method>
    QMetaObject::Connection _edit_finished_signal(const Receiver *receiver, Method method) {
        return connect(this, &QLineEdit::editingFinished, receiver, method);
    }

    void _input_validator();
    void _range_validator();

    // Number reading shared with the combo box.
    // Digit test: not empty, ASCII digits only.
    static bool is_digit_text(const QString &text);
    // Decimal test: optional leading '-', digits, at most one '.' among them, at least one digit.
    static bool is_decimal_text(const QString &text);
    // Reads a text that passed one of the tests.
    static double read_number(const QString &text);
    // A bound as text: a whole number below 1e16 without decimal part, else shortest_text.
    static QString bound_text(double value);
    // Shortest round-trip form with at least one digit after the point ("5.0", "2.5"); exponent
    // form below 1e-4 and from 1e16 ("1e-05", "1.5e+16").
    static QString shortest_text(double value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QString format;
    QString temp_value;
    double num_min = -100000;
    double num_max = 100000;
};

#endif // LINEEDIT_CLASS_H
