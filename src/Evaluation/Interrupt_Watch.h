#pragma once

// Turns the termination signals (SIGINT, SIGTERM and, where it exists,
// SIGHUP) into a Qt signal on the thread that created the watch, so that a
// run can end cleanly from its event loop: results kept, port released, one
// line said. One watch at a time; the signals get their default handling
// back when it goes.

#include <QObject>

class QSocketNotifier;

class Interrupt_Watch : public QObject {
    Q_OBJECT
public:
    explicit Interrupt_Watch(QObject *parent = nullptr);
    ~Interrupt_Watch() override;

    // The number of the signal that arrived last; 0 when none.
    int Signal_Number() const { return signal_number_; }

    // Says that a signal arrived; called from the event loop.
    void Deliver();

signals:
    void interrupted(int signal_number);

private:
    QSocketNotifier *notifier_ = nullptr;
    int signal_number_ = 0;
};
