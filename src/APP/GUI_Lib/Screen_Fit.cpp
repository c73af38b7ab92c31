#include "APP/GUI_Lib/Screen_Fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {
// The window manager's frame and title bar come around the window itself;
// until the window has been shown their size is only estimated.
QSize Decoration(const QWidget *window) {
    const QSize decoration = window->frameGeometry().size() - window->geometry().size();
    if (!decoration.isNull()) {
        return decoration;
    }
    const int border = qMax(window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth), 4);
    return QSize(2 * border, 2 * border + window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
}

// A window with a parent opens on its parent's screen.
QRect Available_Area(const QWidget *window) {
    const QWidget *parent = window->parentWidget();
    QScreen *screen = parent ? parent->window()->screen() : window->screen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : QRect();
}
} // namespace

void Screen_Fit::Bound(QWidget *window) {
    const QRect available = Available_Area(window);
    if (available.isValid()) {
        Bound(window, available);
    }
}

void Screen_Fit::Bound(QWidget *window, const QRect &available) {
    const QSize decoration = Decoration(window);
    const QSize room = available.size() - decoration;
    window->resize(window->size().boundedTo(room));
    const QSize frame = window->size() + decoration;
    window->move(available.x() + std::max(0, (available.width() - frame.width()) / 2),
                 available.y() + std::max(0, (available.height() - frame.height()) / 2));
}
