#include "Evaluation/Port_Lister.h"

#include <QMetaObject>

Port_Lister::Port_Lister(Lister lister, QObject *parent)
    : QObject(parent)
    , lister_(std::move(lister)) {}

Port_Lister::~Port_Lister() = default;

void Port_Lister::List() {
    if (pending_) {
        return;
    }
    pending_ = true;
    QMetaObject::invokeMethod(this, "Take_Listing", Qt::QueuedConnection);
}

void Port_Lister::Take_Listing() {
    pending_ = false;
    emit listed(lister_());
}
