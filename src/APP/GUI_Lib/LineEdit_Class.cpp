/*
 * Checks a one-line entry when editing ends. The text must fit the format, or the text remembered
 * at the last mouse press is put back. A number outside num_min to num_max is replaced by the
 * nearer bound. The validator is connected in the constructor before any other handler, so later
 * handlers see checked text. The static helpers read and print numbers with '.' as the point,
 * whatever the locale.
 */
#include "APP/GUI_Lib/LineEdit_Class.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

LineEditClass::LineEditClass(QWidget *parent, const QString &name, QPoint location_xy,
                             QSize size_wl, const QString &style, const QFont &font,
                             const QVariant &text, const QString &format, double num_min,
                             double num_max) {
    apply_basics(parent, name, location_xy, size_wl, style);
    _set_font(font);
    _set_text(text);
    // Connected first, so that it runs before every handler connected later.
    connect(this, &QLineEdit::editingFinished, this, &LineEditClass::_input_validator);
    _set_format(format);
    _set_num_min(num_min);
    _set_num_max(num_max);
    _set_read_only(true);
}

void LineEditClass::_set_text(const QVariant &value) {
    setText(value.toString());
}

void LineEditClass::_set_validator(const QValidator *validator) {
    setValidator(validator);
}

void LineEditClass::_set_format(const QString &format) {
    this->format = format;
}

void LineEditClass::_set_num_min(double num_min) {
    this->num_min = num_min;
}

void LineEditClass::_set_num_max(double num_max) {
    this->num_max = num_max;
}

void LineEditClass::_set_alignment(Qt::Alignment alignment) {
    setAlignment(alignment);
}

void LineEditClass::_set_read_only(bool read_only) {
    setReadOnly(read_only);
}

QString LineEditClass::_get_value() const {
    return text();
}

// An unknown format leaves valid false, so every entry is refused. A "String" entry passes when it
// is not empty and skips the range check.
void LineEditClass::_input_validator() {
    const QString value = text();
    bool valid = false;
    if (format == QLatin1String("Integer")) {
        valid = is_digit_text(value);
    } else if (format == QLatin1String("Float")) {
        valid = is_decimal_text(value);
    } else if (format == QLatin1String("String")) {
        valid = !value.isEmpty();
    }
    if (!valid) {
        setText(temp_value);
        return;
    }
    if (format != QLatin1String("String"))
        _range_validator();
}

// Example with num_min 0 and num_max 255: "300" becomes "255" and "7" stays. A NaN from
// read_number compares false both ways, so it is left as typed.
void LineEditClass::_range_validator() {
    const QString value = text();
    if (!is_decimal_text(value))
        return;
    const double number = read_number(value);
    if (number < num_min) {
        setText(bound_text(num_min));
    } else if (number > num_max) {
        setText(bound_text(num_max));
    }
}

// The text at each press is the one that _input_validator restores after a refused entry.
void LineEditClass::mousePressEvent(QMouseEvent *) {
    temp_value = text();
}

void LineEditClass::focusInEvent(QFocusEvent *) {
    deselect();
}

static bool is_ascii_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool LineEditClass::is_digit_text(const QString &text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!is_ascii_digit(c))
            return false;
    }
    return true;
}

// "-2.5", "5." and ".5" pass. "-", ".", "1.2.3" and "1e5" fail: '-' is skipped only in first
// place, a second '.' falls to the else branch, and no exponent is read.
bool LineEditClass::is_decimal_text(const QString &text) {
    int i = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    bool digit_seen = false;
    bool point_seen = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (is_ascii_digit(c)) {
            digit_seen = true;
        } else if (c == QLatin1Char('.') && !point_seen) {
            point_seen = true;
        } else {
            return false;
        }
    }
    return digit_seen;
}

// After either test the text holds only ASCII, so the Latin-1 bytes are the same characters.
double LineEditClass::read_number(const QString &text) {
    const QByteArray bytes = text.toLatin1();
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too many digits for a double: a whole part other than zero overflows, else it
        // underflows.
        const QString whole = text.section(QLatin1Char('.'), 0, 0);
        const bool overflow = std::any_of(whole.begin(), whole.end(), [](QChar c) {
            return c >= QLatin1Char('1') && c <= QLatin1Char('9');
        });
        // For example, 400 nines read as infinity, and "-0." followed by 400 zeros and a 1 reads
        // as -0.0.
        const double magnitude = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        return text.startsWith(QLatin1Char('-')) ? -magnitude : magnitude;
    }
    // Any other error gives NaN.
    return result.ec == std::errc() ? value : std::numeric_limits<double>::quiet_NaN();
}

static QString to_chars_text(double value, std::chars_format format) {
    // The fixed form is asked for only below 1e16, which keeps the text far shorter than the
    // buffer.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString LineEditClass::bound_text(double value) {
    // 255.0 gives "255" and -100000.0 gives "-100000"; 2.5 and 1e20 go to shortest_text and give
    // "2.5" and "1e+20".
    if (std::trunc(value) == value && std::fabs(value) < 1e16)
        return to_chars_text(value, std::chars_format::fixed);
    return shortest_text(value);
}

QString LineEditClass::shortest_text(double value) {
    if (!std::isfinite(value))
        return to_chars_text(value, std::chars_format::general);
    const double magnitude = std::fabs(value);
    if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16))
        return to_chars_text(value, std::chars_format::scientific);
    QString text = to_chars_text(value, std::chars_format::fixed);
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}
