#include "CLI/Line_Reader.h"

#include <QThread>

#include <iostream>
#include <string>

void Line_Reader::Start(QObject *receiver, const std::function<void(const QString &)> &on_line,
                        const std::function<void()> &on_end) {
    auto *reader = new Line_Reader;
    connect(reader, &Line_Reader::line_read, receiver, on_line, Qt::QueuedConnection);
    connect(reader, &Line_Reader::input_ended, receiver, on_end, Qt::QueuedConnection);
    QThread *thread = QThread::create([reader] {
        std::string line;
        while (std::getline(std::cin, line)) {
            emit reader->line_read(QString::fromLocal8Bit(line.data(), int(line.size())));
        }
        emit reader->input_ended();
        // The reader stays until the program ends: deleting it here would
        // free its connections' functions on this thread while the main
        // thread may still be running the calls it queued.
    });
    thread->setObjectName(QStringLiteral("input-reader"));
    reader->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
