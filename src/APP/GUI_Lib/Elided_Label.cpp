/*
 * Shows one line of plain text, cut with an ellipsis to fit the current width and recut on every
 * resize and every new full text; the Ignored horizontal policy lets layouts shrink it.
 */
#include "APP/GUI_Lib/Elided_Label.h"

#include <QResizeEvent>

Elided_Label::Elided_Label(QWidget *parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void Elided_Label::Set_Full_Text(const QString &text) {
    full_text_ = text;
    setToolTip(text);
    setAccessibleName(text);
    Elide();
}

QSize Elided_Label::minimumSizeHint() const {
    // As narrow as an ellipsis: the layout may give it what is left.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")),
            QLabel::minimumSizeHint().height()};
}

void Elided_Label::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    Elide();
}

void Elided_Label::Elide() {
    // Example: 100 pixels wide with a margin of 2 leaves 96; a negative room is clamped to 0.
    const int room = contentsRect().width() - 2 * margin();
    setText(fontMetrics().elidedText(full_text_, Qt::ElideRight, std::max(room, 0)));
}
