#include "APP/GUI_Lib/Screen_Fit.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {
// A view of one widget, scaled; it neither scrolls nor takes the wheel, so
// that the widgets inside get it.
class Scaled_View : public QGraphicsView {
public:
    Scaled_View(QWidget *content, double scale, QWidget *parent)
        : QGraphicsView(parent) {
        setObjectName(QStringLiteral("screen_fit_view"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                       QPainter::SmoothPixmapTransform);
        // The content paints itself; the scene has nothing else to draw.
        setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
        setBackgroundBrush(content->palette().window());
        auto *scene = new QGraphicsScene(this);
        QGraphicsProxyWidget *proxy = scene->addWidget(content);
        proxy->setPos(0, 0);
        scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(content->size())));
        setScene(scene);
        setTransform(QTransform::fromScale(scale, scale));
    }

protected:
    // The scene is exactly as large as the view: nothing to scroll.
    void scrollContentsBy(int, int) override {}
};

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

void Screen_Fit::Fit(QMainWindow *window) {
    const QRect available = Available_Area(window);
    if (available.isValid()) {
        Fit(window, available);
    }
}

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

QGraphicsView *Screen_Fit::View(QMainWindow *window) {
    return window->findChild<QGraphicsView *>(QStringLiteral("screen_fit_view"),
                                              Qt::FindDirectChildrenOnly);
}

bool Screen_Fit::Fit(QMainWindow *window, const QRect &available) {
    const QSize full = window->size();
    QSize room = available.size();
    if (full.width() <= room.width() && full.height() <= room.height()) {
        return false;
    }
    room -= Decoration(window);

    QWidget *content = window->takeCentralWidget();
    const QSize natural = content->size();
    content->setFixedSize(natural);
    // What the window has besides its content (a status line) keeps its size.
    const QSize around = full - natural;
    const double scale = std::min(double(room.width() - around.width()) / natural.width(),
                                  double(room.height() - around.height()) / natural.height());
    auto *view = new Scaled_View(content, scale, window);
    const QSize shown(int(std::ceil(natural.width() * scale)),
                      int(std::ceil(natural.height() * scale)));
    view->setFixedSize(shown);
    window->setCentralWidget(view);
    const QSize size = shown + around;
    window->setFixedSize(size);
    window->move(available.x() + (room.width() - size.width()) / 2,
                 available.y() + (room.height() - size.height()) / 2);
    return true;
}
