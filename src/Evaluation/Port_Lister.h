#pragma once

// Lists the serial ports for whoever asks, on a thread of its own, so that
// the asker's thread never waits for the system's enumeration (udev can take
// a while): listed() follows on the asker's thread. Asking again before then
// is answered by the same listing. The thread lives only while it lists, so
// a connected, idle program runs none.

#include "Common/Link_Types.h"

#include <QObject>

#include <functional>

class Port_Lister : public QObject {
    Q_OBJECT
public:
    // Runs on the listing thread: it must not use objects that may go
    // before it ends (a listing still under way outlives this object).
    using Lister = std::function<Port_List()>;
    explicit Port_Lister(Lister lister, QObject *parent = nullptr);
    // Lists with the default lister: the system's enumeration, the same list as the
    // link's "PORTS" answer, made without a link.
    explicit Port_Lister(QObject *parent);
    ~Port_Lister() override;

    // For tests only (a listing that takes long): the lister that listers made from
    // now on by default use; an empty one brings back the system's enumeration. Set
    // and read on the main thread only.
    static void Set_Default_Lister(Lister lister);

    void List();
    bool Listing() const { return pending_; }

signals:
    void listed(const Port_List &ports);

private:
    Lister lister_;
    bool pending_ = false;
};
