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
        {
            const std::lock_guard<std::mutex> hold(lock_);
            listed_ = std::move(ports);
        }
        // A queued call by name: it carries nothing this thread wrote, the
        // list goes under the lock. The destructor waits for this thread, so
        // the object is still there.
        QMetaObject::invokeMethod(this, "Take_Listing", Qt::QueuedConnection);
    });
    thread_->setObjectName(QStringLiteral("Port listing"));
    thread_->start();
}

void Port_Lister::Take_Listing() {
    if (!thread_) {
        return;
    }
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    Port_List ports;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        ports.swap(listed_);
    }
    emit listed(ports);
}
