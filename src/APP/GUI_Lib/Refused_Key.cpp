/*
 * Detects a typed character that a box's own key handling dropped, by comparing the line's text
 * and cursor before and after. It marks the box with a pink background for MARK_MS, and shows a
 * tool tip below it for twice as long.
 */
#include "APP/GUI_Lib/Refused_Key.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolTip>
#include <QVariant>

namespace {
// The box's own sheet while it is marked, put back when the mark ends.
const char SHEET_BEFORE[] = "kolvane_sheet_before_refusal";
const QString MARK = QStringLiteral(" background-color: rgb(255, 200, 200);");
} // namespace

bool Refused_Key::Refused(const QKeyEvent *event, const QString &text_before, int cursor_before,
                          const QLineEdit *line) {
    const QString typed = event->text();
    // Only a printable character without Control, Alt or Meta counts, so arrows, Backspace and
    // shortcuts are never reported.
    if (typed.isEmpty() || !typed.at(0).isPrint() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        return false;
    }
    return line->text() == text_before && line->cursorPosition() == cursor_before;
}

QString Refused_Key::Message(const QKeyEvent *event, const QString &allowed) {
    return QStringLiteral("\"%1\" not taken: allowed %2").arg(event->text(), allowed);
}

void Refused_Key::Show(QAbstractSpinBox *box, const QString &message) {
    // While a mark is on, the saved sheet is kept and no second mark or timer is added; only the
    // tool tip is shown again.
    if (!box->property(SHEET_BEFORE).isValid()) {
        box->setProperty(SHEET_BEFORE, box->styleSheet());
        box->setStyleSheet(box->styleSheet() + MARK);
        // With the box as the timer's context, the callback does not run once the box is
        // destroyed.
        QTimer::singleShot(MARK_MS, box, [box] {
            box->setStyleSheet(box->property(SHEET_BEFORE).toString());
            box->setProperty(SHEET_BEFORE, QVariant());
        });
    }
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), message, box, QRect(),
                       MARK_MS * 2);
}
