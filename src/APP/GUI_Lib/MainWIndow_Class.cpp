/*
 * Builds a top-level window from its constructor arguments and forwards each kit setter to one
 * QMainWindow call. The minimum height and width are set after the size; Qt enlarges a window that
 * is smaller than its minimum.
 */
#include "APP/GUI_Lib/MainWIndow_Class.h"

#include <QStatusBar>

MainWindowClass::MainWindowClass(const QString &name, QSize size_wl, const QString &style,
                                 const QString &window_title, int min_height, int min_width) {
    _set_name(name);
    _set_size(size_wl.width(), size_wl.height());
    _set_style(style);
    _set_window_title(window_title);
    _set_min_height(min_height);
    _set_min_width(min_width);
}

void MainWindowClass::_set_window_title(const QString &title) {
    setWindowTitle(title);
}

void MainWindowClass::_set_min_height(int height) {
    setMinimumHeight(height);
}

void MainWindowClass::_set_min_width(int width) {
    setMinimumWidth(width);
}

void MainWindowClass::_set_central_widget(QWidget *widget) {
    setCentralWidget(widget);
}

void MainWindowClass::_set_status_bar(QStatusBar *status_bar) {
    setStatusBar(status_bar);
}

void MainWindowClass::_set_window_icon(const QIcon &icon) {
    setWindowIcon(icon);
}

int MainWindowClass::_get_width() const {
    return width();
}

int MainWindowClass::_get_height() const {
    return height();
}
