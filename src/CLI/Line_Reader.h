#pragma once

// Reads standard input one line at a time on a thread of its own and hands
// each line to the thread that started it, so that the event loop never
// waits for input. The reader lives until input ends; a reader still
// waiting when the program ends is ended with it.

#include <QObject>
#include <QString>

#include <functional>

class Line_Reader : public QObject {
    Q_OBJECT
public:
    // Starts reading; each line and the end of input are handed to receiver's
    // thread, as long as receiver lives. The reader deletes itself once input
    // has ended.
    static void Start(QObject *receiver, const std::function<void(const QString &)> &on_line,
                      const std::function<void()> &on_end);

signals:
    // Emitted on the reading thread.
    void line_read(const QString &line);
    void input_ended();

private:
    Line_Reader() = default;
};
