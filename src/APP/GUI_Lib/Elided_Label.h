#pragma once

// A one-line label that keeps its whole text: what does not fit is cut with
// an ellipsis where it is painted, and the whole text stays its tool tip and
// the name that assistive tools read.

#include <QLabel>
#include <QString>

class Elided_Label : public QLabel {
    Q_OBJECT
public:
    explicit Elided_Label(QWidget *parent = nullptr);

    void Set_Full_Text(const QString &text);
    QString Full_Text() const { return full_text_; }
    // Whether the painted text is cut.
    bool Elided() const { return text() != full_text_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Elide();

    QString full_text_;
};
