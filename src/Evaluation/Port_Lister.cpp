/*
 * Runs a port-listing function in the background and reports its result through listed(). A
 * request made while a listing is pending is dropped, so every asker gets that one listing. The
 * default function comes from a process-wide slot that tests may replace.
 */
#include "Evaluation/Port_Lister.h"

#include "APP/APP_Wrapper.h"
#include "Evaluation/Background_Task.h"

namespace {
// A single slot for the whole process, created on first use; an empty function here means the
// system enumeration is used.
Port_Lister::Lister &Default_Lister() {
    static Port_Lister::Lister lister;
    return lister;
}
} // namespace

Port_Lister::Port_Lister(Lister lister, QObject *parent)
    : QObject(parent)
    , lister_(std::move(lister)) {}

// A default lister set later does not reach listers already built; each copies the slot's value
// when it is constructed.
Port_Lister::Port_Lister(QObject *parent)
    : Port_Lister(Default_Lister() ? Default_Lister() : Lister(&APP_Wrapper::APP_Available_Ports),
                  parent) {}

void Port_Lister::Set_Default_Lister(Lister lister) {
    Default_Lister() = std::move(lister);
}

Port_Lister::~Port_Lister() = default;

void Port_Lister::List() {
    // pending_ is cleared only in the completion callback, so every call until then returns here
    // and does nothing.
    if (pending_) {
        return;
    }
    pending_ = true;
    Run_In_Background<Port_List>(this, QStringLiteral("port-listing"), lister_,
                                 [this](Port_List ports) {
                                     pending_ = false;
                                     emit listed(ports);
                                 });
}
