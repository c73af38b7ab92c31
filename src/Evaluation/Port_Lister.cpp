#include "Evaluation/Port_Lister.h"

#include <QThread>

#include <memory>
#include <mutex>

namespace {
// What the listing thread and this object share. Held by both through a
// shared pointer, so whichever lets go last frees it; the list goes over
// under the lock.
struct Shared_Listing {
    explicit Shared_Listing(Port_Lister::Lister lister)
        : lister(std::move(lister)) {}
    const Port_Lister::Lister lister;
    std::mutex lock;
    Port_List ports;
};
} // namespace

Port_Lister::Port_Lister(Lister lister, QObject *parent)
    : QObject(parent)
    , lister_(std::move(lister)) {}

Port_Lister::~Port_Lister() = default;

void Port_Lister::List() {
    if (pending_) {
        return;
    }
    pending_ = true;
    const auto listing = std::make_shared<Shared_Listing>(lister_);
    QThread *thread = QThread::create([listing] {
        Port_List ports = listing->lister();
        const std::lock_guard<std::mutex> hand_back(listing->lock);
        listing->ports = std::move(ports);
    });
    thread->setObjectName(QStringLiteral("port-listing"));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, listing] {
        Port_List ports;
        {
            const std::lock_guard<std::mutex> taken(listing->lock);
            ports.swap(listing->ports);
        }
        pending_ = false;
        emit listed(ports);
    });
    thread->start();
}
