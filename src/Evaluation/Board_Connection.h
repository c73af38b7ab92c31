#pragma once

// The window's connection to the board, free of widgets: connects on a port
// without the window waiting, disconnects, and when the board is lost waits
// for it to come back and connects again. It decides; the window shows what
// it says.
//
// - One connect at a time: the session opens the port off the window's
//   thread; a failure is explained in the log, opened() follows a good open,
//   and the version handshake is the window's to start.
// - Disconnect abandons a connect under way, ends the wait for a lost board,
//   or closes the port off the window's thread and says so once it is closed.
// - A lost board is waited for once its port is closed: where its USB adapter
//   told a serial number, by that number under whatever path it comes back;
//   else on its path. The ports are listed once a second off the window's
//   thread, and only while waiting; the port stays closed meanwhile, and a
//   board that came back is told of once it has answered the handshake.
// - While the program ends, a close waits for the port: the link goes next.

#include "Common/Link_Types.h"
#include "Evaluation/Lost_Board.h"
#include "Evaluation/Port_Lister.h"
#include "Evaluation/Setup_Store.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class Board_Session;

class Board_Connection : public QObject {
    Q_OBJECT
public:
    using Connect_Done = std::function<void(bool opened)>;
    using After_Close = std::function<void(bool port_was_closed)>;

    static constexpr int LOOK_INTERVAL_MS = 1000;

    // lister runs off this thread (Port_Lister).
    Board_Connection(Board_Session &session, Port_Lister::Lister lister, QObject *parent = nullptr);
    ~Board_Connection() override;

    // Whether another program has the port now (a firmware upload): no look
    // for a lost board opens it meanwhile, and no setup connects.
    void Set_Port_In_Use(std::function<bool()> in_use) { port_in_use_ = std::move(in_use); }

    // Starts a connect on port; done(opened) follows once the open has ended,
    // a failure said before it (open_failed) unless say_failure is false;
    // done(false) too when a disconnect or the program's end abandons the
    // open. false (and no done) while another connect is under way.
    bool Connect_To(const QString &port, bool say_failure = true, Connect_Done done = {});
    // Between Connect_To() and the end of its open.
    bool Connecting() const { return pending_.has_value(); }
    // The connect of a setup opened while nothing is connected: its port is
    // looked for in a listing (by its adapter's serial number where it has
    // one) and connected to.
    void Connect_To_Setup(const Setup_Store::Setup &setup);

    // The handshake gave the board's version: the connection is whole.
    void Version_Known(const QString &version);
    // The board did not answer the handshake: it is let go at once, so that
    // the port is free for the next try; a board that came back is waited
    // for again once its port is closed.
    void Version_Failed();

    // Disconnect: abandons a connect, ends the wait for a lost board, or
    // closes the port; then follows once that has been said.
    void Disconnect(std::function<void()> then = {});
    // The port failed: disconnected once per connection, then the board is
    // waited for.
    void Port_Lost();
    // Closes the session; then(port_was_closed) follows once the port is
    // really closed (at once while the program ends).
    void Close(After_Close then);
    // The program ends: no board is waited for, closes wait for the port.
    void End();
    bool Ending() const { return ending_; }

    bool Waiting_For_Board() const { return look_timer_.isActive(); }
    // The port of the connection (or the lost one awaited), its adapter's
    // serial number when the system knows it, and the board's version.
    const QString &Port() const { return port_; }
    const QString &Serial_Number() const { return serial_; }
    const QString &Version() const { return version_; }
    // The port open now, or else the one this run last used.
    QString Last_Used_Port() const;
    // A port used otherwise (a firmware upload).
    void Note_Used(const QString &port) { last_used_port_ = port; }
    // Whether the port failed in this connection.
    bool Lost() const { return auto_disconnect_flg; }

signals:
    // The port opened: reading has started, and the handshake is next.
    void opened();
    // A line for the log; warning for a red one.
    void said(const QString &line, bool warning);
    // Disconnect is about to close the port: nothing more is written.
    void closing();
    // Nothing is connected or awaited any more.
    void disconnected();
    // A close that Disconnect asked for has ended (well or not).
    void close_ended();
    // A lost board is waited for.
    void waiting_for_board();
    // What the window shows of the connection may have changed.
    void state_changed();

private:
    void Port_Opened(bool open);
    void Abandon_Connect();
    void End_Connect(bool opened);
    void Session_Closed(bool port_was_closed);
    void Ports_Listed(const Port_List &ports);
    void Wait_For_Board();
    void Look_For_Board();
    void Take_Found_Board(const Port_List &ports);
    void Take_Setup_Port(const Port_List &ports);
    bool Port_In_Use() const { return port_in_use_ && port_in_use_(); }

    Board_Session &session_;
    Port_Lister *lister_ = nullptr;
    std::function<bool()> port_in_use_;
    QTimer look_timer_;
    struct Pending_Connect {
        bool say_failure = true;
        Connect_Done done;
    };
    std::optional<Pending_Connect> pending_;
    // What waits for the session's close under way.
    std::vector<After_Close> after_close_;
    std::optional<Setup_Store::Setup> setup_wish_;
    Lost_Board lost_board_;
    QString port_;
    QString serial_;
    QString version_;
    QString last_used_port_;
    // A board taken back is told of once it has answered the handshake.
    bool coming_back_ = false;
    // The port failed in this connection: it is disconnected only once.
    bool auto_disconnect_flg = false;
    bool ending_ = false;
};
