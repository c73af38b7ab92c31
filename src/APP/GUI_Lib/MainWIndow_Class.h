/*
 * Declares the kit's main window. It defaults to 500 by 500 pixels with a 20-pixel minimum each
 * way, and has one setter or getter per window property.
 */
#ifndef MAINWINDOW_CLASS_H
#define MAINWINDOW_CLASS_H

#include "APP/GUI_Lib/Kit_Widget.h"
#include <QCursor>
#include <QIcon>
#include <QMainWindow>
#include <QSize>
#include <QString>

class QStatusBar;

// A top-level main window; it takes no parent.
class MainWindowClass : public KitWidget<QMainWindow> {
    Q_OBJECT
public:
    explicit MainWindowClass(const QString &name = QStringLiteral("New_MainWindow"),
                             QSize size_wl = QSize(500, 500), const QString &style = QString(),
                             const QString &window_title = QStringLiteral("New_Window"),
                             int min_height = 20, int min_width = 20);

    void _set_window_title(const QString &title);
    void _set_min_height(int height);
    void _set_min_width(int width);
    // QMainWindow takes ownership of the widget passed here, and of the status bar passed to
    // _set_status_bar.
    void _set_central_widget(QWidget *widget);
    void _set_status_bar(QStatusBar *status_bar);
    void _set_window_icon(const QIcon &icon);
    int _get_width() const;
    int _get_height() const;
};

#endif // MAINWINDOW_CLASS_H
