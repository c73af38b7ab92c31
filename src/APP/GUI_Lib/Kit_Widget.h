#ifndef KIT_WIDGET_H
#define KIT_WIDGET_H

#include <QCursor>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QSizePolicy>
#include <QString>
#include <QWheelEvent>
#include <QWidget>

// The number boxes' look: white, and the selection colour orange, which the style also draws
// the focused box's outline in (the focus colour of the other controls).
inline constexpr char KIT_NUMBER_BOX_STYLE[] =
    "background-color: rgb(255, 255, 255); selection-background-color: rgb(255, 140, 0);";

// The setters that every widget of the kit shares, each forwarding to one Qt call. The kit's
// classes derive from KitWidget<TheQtClass>, so they still are that Qt class.
template <typename Base> class KitWidget : public Base {
public:
    using Base::Base;

    void _set_name(const QString &name) { this->setObjectName(name); }
    void _set_parent(QWidget *parent) { this->setParent(parent); }
    void _set_location(int x, int y) { this->move(x, y); }
    void _set_size(int width, int height) { this->resize(width, height); }
    void _set_style(const QString &style) { this->setStyleSheet(style); }
    void _set_visible(bool visible) { this->setVisible(visible); }
    void _set_enabled(bool enabled) { this->setEnabled(enabled); }
    void _set_font(const QFont &font) { this->setFont(font); }
    void _set_cursor(const QCursor &cursor) { this->setCursor(cursor); }
    void _set_fixed_size(int width, int height) { this->setFixedSize(width, height); }
    void _set_fixed_width(int width) { this->setFixedWidth(width); }
    void _set_fixed_height(int height) { this->setFixedHeight(height); }
    void _set_maximum_width(int width) { this->setMaximumWidth(width); }
    void _set_minimum_width(int width) { this->setMinimumWidth(width); }
    void _set_maximum_height(int height) { this->setMaximumHeight(height); }
    void _set_minimum_height(int height) { this->setMinimumHeight(height); }
    void _set_size_policy(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical) {
        this->setSizePolicy(horizontal, vertical);
    }

protected:
    // For the boxes whose value the wheel steps: only a box with the keyboard focus takes the
    // wheel, so that a pointer passing over a box while the window scrolls changes nothing.
    // Clicking or tabbing gives the focus; the wheel itself does not.
    void take_wheel_only_with_focus() { this->setFocusPolicy(Qt::StrongFocus); }
    // True when the event was refused and goes on to the parent (which may scroll).
    bool refuse_unfocused_wheel(QWheelEvent *event) {
        if (this->hasFocus())
            return false;
        event->ignore();
        return true;
    }

    // Name, parent, location, size and style, in the order that most of the kit applies them.
    void apply_basics(QWidget *parent, const QString &name, QPoint location_xy, QSize size_wl,
                      const QString &style) {
        _set_name(name);
        _set_parent(parent);
        _set_location(location_xy.x(), location_xy.y());
        _set_size(size_wl.width(), size_wl.height());
        _set_style(style);
    }
};

#endif // KIT_WIDGET_H
