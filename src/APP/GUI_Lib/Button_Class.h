#ifndef BUTTON_CLASS_H
#define BUTTON_CLASS_H

#include "APP/GUI_Lib/Kit_Widget.h"
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QPushButton>
#include <QSize>
#include <QSizePolicy>
#include <QString>
#include <QStyleOptionButton>
#include <functional>
#include <optional>

// The push button of every window: defaults, a click hook, a pointing-hand cursor and an
// optional painting turned by a quarter turn (text read from the bottom edge upwards).
// "None" defaults: std::nullopt for icon, tooltip and label, an empty std::function for the
// click handler.
class ButtonClass : public KitWidget<QPushButton> {
    Q_OBJECT
public:
    explicit ButtonClass(QWidget *parent = nullptr,
                         const QString &name = QStringLiteral("New_Button"),
                         QPoint location_xy = QPoint(0, 0), QSize size_wl = QSize(20, 20),
                         const QString &style = QStringLiteral(
                             "QPushButton{ background-color: rgb(200, 200, 200) color: black; }"),
                         const std::optional<QIcon> &icon = std::nullopt,
                         QSize icon_size = QSize(10, 10), bool b_enable = true,
                         const std::optional<QString> &tooltip = std::nullopt,
                         const std::optional<QString> &label = std::nullopt,
                         const std::function<void()> &click_destination = {},
                         const QCursor &cursor = QCursor(Qt::PointingHandCursor),
                         bool rotated = false, double rotation_angle = 0);

    void _set_icon(const QIcon &icon);
    void _set_icon_size(const QSize &size);
    void _set_tooltip(const QString &text);
    void _set_text(const QString &text = QStringLiteral(" "));
    void _set_rotated(bool rotated = true);
    void _set_rotation_angle(double angle);

    bool _get_rotated() const { return rotated; }
    double _get_rotation_angle() const { return rotation_angle; }

    // Adds one more connection of clicked() to the handler on every call; earlier ones stay.
    // Takes any callable: _clicked([this] { ... }).
    template <typename Handler> QMetaObject::Connection _clicked(Handler &&handler) {
        return connect(this, &QPushButton::clicked, this, std::forward<Handler>(handler));
    }
    // Or a receiver and one of its members: _clicked(form, &Form::Send_PPC).
    template <typename Receiver, typename Method>
    QMetaObject::Connection _clicked(const Receiver *receiver, Method method) {
        return connect(this, &QPushButton::clicked, receiver, method);
    }

    QStyleOptionButton getSyleOptions() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool rotated = false;
    double rotation_angle = 0;
};

#endif // BUTTON_CLASS_H
