#ifndef MAINWINDOW_CLASS_H
#define MAINWINDOW_CLASS_H

#include <QCursor>
#include <QIcon>
#include <QMainWindow>
#include <QSize>
#include <QString>

class QStatusBar;

// A top-level main window; it takes no parent.
class MainWindowClass : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindowClass(const QString &name = QStringLiteral("New_MainWindow"),
                             QSize size_wl = QSize(500, 500), const QString &style = QString(),
                             const QString &window_title = QStringLiteral("New_Window"),
                             int min_height = 20, int min_width = 20);

    void _set_name(const QString &name);
    void _set_size(int width, int height);
    void _set_location(int x, int y);
    void _set_style(const QString &style);
    void _set_window_title(const QString &title);
    void _set_min_height(int height);
    void _set_min_width(int width);
    void _set_fixed_size(int width, int height);
    void _set_central_widget(QWidget *widget);
    void _set_status_bar(QStatusBar *status_bar);
    void _set_window_icon(const QIcon &icon);
    void _set_cursor(const QCursor &cursor);
    int _get_width() const;
    int _get_height() const;
};

#endif // MAINWINDOW_CLASS_H
