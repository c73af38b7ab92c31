#ifndef REFUSED_KEY_H
#define REFUSED_KEY_H

#include <QString>

class QAbstractSpinBox;
class QKeyEvent;
class QLineEdit;

// A keystroke that a number box's range or format refused shows: the box
// flashes for a moment and a tool tip gives the allowed range, so that "300"
// typed into a box of 0 to 255 never quietly becomes 30.
class Refused_Key {
public:
    static constexpr int MARK_MS = 1500;

    // Whether the key typed a character that left the text as it was.
    static bool Refused(const QKeyEvent *event, const QString &text_before, int cursor_before,
                        const QLineEdit *line);
    // The line that says it, e.g. "\"3\" not taken: allowed 0 to 255".
    static QString Message(const QKeyEvent *event, const QString &allowed);
    // Marks the box and shows the message by it.
    static void Show(QAbstractSpinBox *box, const QString &message);
};

#endif // REFUSED_KEY_H
