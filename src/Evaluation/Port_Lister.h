#pragma once

// Lists the serial ports for whoever asks, on the next turn of its event
// loop, so that a handler that asks returns first: listed() follows. Asking
// again before then is answered by the same listing.

#include "Common/Link_Types.h"

#include <QObject>

#include <functional>

class Port_Lister : public QObject {
    Q_OBJECT
public:
    using Lister = std::function<Port_List()>;
    explicit Port_Lister(Lister lister, QObject *parent = nullptr);
    ~Port_Lister() override;

    void List();
    bool Listing() const { return pending_; }

signals:
    void listed(const Port_List &ports);

private:
    Q_INVOKABLE void Take_Listing();

    Lister lister_;
    bool pending_ = false;
};
