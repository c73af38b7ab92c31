#include "Evaluation/Port_Lister.h"

#include <QMetaObject>
#include <QThread>

Port_Lister::Port_Lister(Lister lister, QObject *parent)
    : QObject(parent)
    , lister_(std::move(lister)) {}

Port_Lister::~Port_Lister() {
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

void Port_Lister::List() {
    if (thread_) {
        return;
    }
    thread_ = QThread::create([this, lister = lister_] {
        Port_List ports = lister();
        // Handed over on this object's thread; the destructor waits for this
        // thread, so the object is still there.
        QMetaObject::invokeMethod(
            this,
            [this, ports = std::move(ports)] {
                thread_->wait();
                delete thread_;
                thread_ = nullptr;
                emit listed(ports);
            },
            Qt::QueuedConnection);
    });
    thread_->setObjectName(QStringLiteral("Port listing"));
    thread_->start();
}
