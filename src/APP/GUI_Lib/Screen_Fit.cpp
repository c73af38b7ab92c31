#include "APP/GUI_Lib/Screen_Fit.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

void Screen_Fit::Fit(QMainWindow *window) {
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        Fit(window, screen->availableGeometry());
    }
}

bool Screen_Fit::Fit(QMainWindow *window, const QRect &available) {
    const QSize full = window->size();
    QSize room = available.size();
    if (full.width() <= room.width() && full.height() <= room.height()) {
        return false;
    }
    // The window manager's frame and title bar come around the window itself;
    // until the window has been shown their size is only estimated.
    QSize decoration = window->frameGeometry().size() - window->geometry().size();
    if (decoration.isNull()) {
        const int border = qMax(window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth), 4);
        decoration =
            QSize(2 * border, 2 * border + window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    }
    room -= decoration;

    QWidget *content = window->takeCentralWidget();
    content->setFixedSize(content->size());
    auto *scroll = new QScrollArea(window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(false);
    scroll->setWidget(content);
    window->setCentralWidget(scroll);

    // A scroll bar in one direction takes room from the other; where the
    // screen has that room, the window grows by it instead of scrolling twice.
    QSize size = full.boundedTo(room);
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (size.height() < full.height()) {
        size.setWidth(qMin(full.width() + bar, room.width()));
    }
    if (size.width() < full.width()) {
        size.setHeight(qMin(full.height() + bar, room.height()));
    }
    window->setFixedSize(size);
    window->move(available.x() + (room.width() - size.width()) / 2,
                 available.y() + (room.height() - size.height()) / 2);
    return true;
}
