#include "Evaluation/Port_Lister.h"

#include "Evaluation/Background_Task.h"

Port_Lister::Port_Lister(Lister lister, QObject *parent)
    : QObject(parent)
    , lister_(std::move(lister)) {}

Port_Lister::~Port_Lister() = default;

void Port_Lister::List() {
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
