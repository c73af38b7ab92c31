#include "Evaluation/Board_Connection.h"

#include "Evaluation/Board_Session.h"

#include <utility>

Board_Connection::Board_Connection(Board_Session &session, Port_Lister::Lister lister,
                                   QObject *parent)
    : QObject(parent)
    , session_(session)
    , lister_(new Port_Lister(std::move(lister), this)) {
    connect(lister_, &Port_Lister::listed, this, &Board_Connection::Ports_Listed);
    look_timer_.setInterval(LOOK_INTERVAL_MS);
    connect(&look_timer_, &QTimer::timeout, this, &Board_Connection::Look_For_Board);
    connect(&session_, &Board_Session::open_finished, this, &Board_Connection::Port_Opened);
    connect(&session_, &Board_Session::closed, this, &Board_Connection::Session_Closed);
}

Board_Connection::~Board_Connection() = default;

QString Board_Connection::Last_Used_Port() const {
    return session_.Is_Open() ? session_.Port() : last_used_port_;
}

// --- Connect ------------------------------------------------------------------------------

bool Board_Connection::Connect_To(const QString &port, bool say_failure, Connect_Done done) {
    if (pending_) {
        return false;
    }
    pending_ = Pending_Connect{say_failure, std::move(done)};
    session_.Open_Async(port);
    emit state_changed();
    return true;
}

void Board_Connection::Port_Opened(bool open) {
    if (!pending_) {
        return; // abandoned
    }
    if (open) {
        // Whatever was waited for, this connection is what the user has now.
        look_timer_.stop();
        port_ = session_.Port();
        last_used_port_ = port_;
        serial_.clear();
        if (!coming_back_) {
            // A board coming back keeps the lost one's version until it tells its own.
            version_.clear();
        }
        auto_disconnect_flg = false;
        // The adapter's serial number, by which a lost board is recognised,
        // comes with the next listing.
        lister_->List();
        emit opened();
    } else if (pending_->say_failure) {
        emit said(QStringLiteral("-- Error Connecting to Device. Please Check Port --"), true);
        emit said(session_.Open_Failure(), true);
    }
    End_Connect(open);
}

// Disconnect or the program's end while the port is being opened: the
// session closes it again once it has opened.
void Board_Connection::Abandon_Connect() {
    if (!pending_) {
        return;
    }
    Close([this](bool) { emit state_changed(); });
    End_Connect(false);
}

void Board_Connection::End_Connect(bool opened) {
    const Pending_Connect ended = *std::exchange(pending_, std::nullopt);
    if (!opened) {
        emit state_changed();
    }
    if (ended.done) {
        ended.done(opened);
    }
}

void Board_Connection::Version_Known(const QString &version) {
    version_ = version;
    if (std::exchange(coming_back_, false)) {
        emit said(lost_board_.Back_Line(session_.Port(), version),
                  lost_board_.Back_Line_Warns(version));
    }
}

void Board_Connection::Version_Failed() {
    const bool wait_on = std::exchange(coming_back_, false);
    Close([this, wait_on](bool) {
        emit state_changed();
        // A board that came back but does not answer yet: waited for again,
        // unless another connection was asked for meanwhile.
        if (wait_on && !session_.Is_Open() && !pending_) {
            Wait_For_Board();
        }
    });
}

// --- Disconnect and close -------------------------------------------------------------------

void Board_Connection::Disconnect(std::function<void()> then) {
    const QString opening_port = session_.Opening_Port();
    Abandon_Connect();
    if (look_timer_.isActive()) {
        // Asked while waiting for a lost board: the wait ends.
        look_timer_.stop();
        emit said(QStringLiteral("Stopped waiting for the board on %1.").arg(port_), false);
        emit disconnected();
        if (then) {
            then();
        }
        return;
    }
    if (!opening_port.isEmpty()) {
        // Nothing was connected yet: the open is let go.
        emit said(QStringLiteral("Stopped connecting to %1.").arg(opening_port), false);
        emit disconnected();
        if (then) {
            then();
        }
        return;
    }
    emit closing();
    // Told once the port is really closed.
    Close([this, then = std::move(then)](bool port_was_closed) {
        if (port_was_closed) {
            emit said(QStringLiteral("-- Successfully Disconnected to Device --"), false);
            emit disconnected();
        } else {
            emit said(QStringLiteral("-- Error Disconnecting to Device. Please Check Port --"),
                      true);
        }
        emit close_ended();
        if (then) {
            then();
        }
    });
}

void Board_Connection::Port_Lost() {
    if (auto_disconnect_flg) {
        return;
    }
    auto_disconnect_flg = true;
    // The board is waited for once its port is closed.
    Disconnect([this] {
        emit said(QStringLiteral("The board was lost (unplugged or stopped answering)."), true);
        Wait_For_Board();
    });
}

// The session's threads are stopped and the port closed off this thread;
// what needs the port closed waits for Session_Closed. While the program
// ends, the port is closed before the link goes.
void Board_Connection::Close(After_Close then) {
    if (ending_) {
        after_close_.clear();
        const bool port_was_closed = session_.Close();
        if (then) {
            then(port_was_closed);
        }
        return;
    }
    if (then) {
        after_close_.push_back(std::move(then));
    }
    session_.Close_Async();
}

void Board_Connection::Session_Closed(bool port_was_closed) {
    const std::vector<After_Close> waiting = std::exchange(after_close_, {});
    for (const After_Close &then : waiting) {
        then(port_was_closed);
    }
}

void Board_Connection::End() {
    ending_ = true;
    look_timer_.stop();
}

// --- A lost board -----------------------------------------------------------------------------

void Board_Connection::Wait_For_Board() {
    if (port_.isEmpty() || ending_) {
        return;
    }
    lost_board_ = Lost_Board(port_, serial_, version_);
    look_timer_.start();
    emit waiting_for_board();
    const QString which =
        serial_.isEmpty() ? QString()
                          : QStringLiteral(" (adapter serial number %1, on any port)").arg(serial_);
    emit said(QStringLiteral("Waiting for the board on %1%2 to come back (Disconnect stops "
                             "waiting).")
                  .arg(port_, which),
              false);
    emit state_changed();
}

void Board_Connection::Look_For_Board() {
    if (Port_In_Use()) {
        return; // the flashing program has the port: nothing may open it
    }
    if (pending_) {
        return; // the last look's open is under way
    }
    if (session_.Is_Closing()) {
        return; // the port is not closed yet
    }
    lister_->List();
}

// What a listing found: the connected adapter's serial number, a lost board
// come back, the port of a setup.
void Board_Connection::Ports_Listed(const Port_List &ports) {
    if (session_.Is_Open() && serial_.isEmpty()) {
        for (const Port_Descriptor &port : ports) {
            if (port.device == port_) {
                serial_ = port.serial_number;
            }
        }
    }
    if (look_timer_.isActive() && !Port_In_Use() && !pending_ && !session_.Is_Closing()) {
        Take_Found_Board(ports);
    }
    if (setup_wish_) {
        Take_Setup_Port(ports);
    }
}

void Board_Connection::Take_Found_Board(const Port_List &ports) {
    const std::optional<QString> found = lost_board_.Find(ports);
    if (!found) {
        return; // not back yet: the next look
    }
    // Taken for the board that came back until the handshake says otherwise.
    coming_back_ = true;
    // The session opens no port whose lock names another running program.
    Connect_To(*found, false, [this](bool opened) {
        if (!opened) {
            coming_back_ = false; // not ready to be opened: the next look
        }
    });
}

// --- A setup's port -------------------------------------------------------------------------

void Board_Connection::Connect_To_Setup(const Setup_Store::Setup &setup) {
    // A connection there is kept.
    if (session_.Is_Open() || pending_ || look_timer_.isActive() || Port_In_Use()) {
        return;
    }
    setup_wish_ = setup;
    lister_->List();
}

void Board_Connection::Take_Setup_Port(const Port_List &ports) {
    const Setup_Store::Setup setup = *std::exchange(setup_wish_, std::nullopt);
    if (session_.Is_Open() || pending_) {
        return;
    }
    QString why;
    const QString port = Setup_Store::Port_Now(setup, ports, &why);
    if (port.isEmpty()) {
        emit said(why.left(1).toUpper() + why.mid(1) + QLatin1Char('.'), true);
        return;
    }
    Connect_To(port);
}
