#pragma once

// Lists the serial ports on a thread of its own, so that whoever asks never
// waits for the system's enumeration (which reads device information and can
// take long on a busy bus): listed() follows on the asking object's thread.
// One listing runs at a time; asking again meanwhile is answered by the
// listing under way.

#include "Common/Link_Types.h"

#include <QObject>

#include <functional>
#include <mutex>

class QThread;

class Port_Lister : public QObject {
    Q_OBJECT
public:
    using Lister = std::function<Port_List()>;
    explicit Port_Lister(Lister lister, QObject *parent = nullptr);
    // Waits for a listing under way, which is as long as one enumeration.
    ~Port_Lister() override;

    void List();
    bool Listing() const { return thread_ != nullptr; }

signals:
    void listed(const Port_List &ports);

private:
    Q_INVOKABLE void Take_Listing();

    Lister lister_;
    QThread *thread_ = nullptr;
    std::mutex lock_; // guards listed_
    Port_List listed_;
};
