#pragma once

// A board session on a fake board's real port, for tests of the session and
// what runs on it: made anew for every test function, and taken down in the
// order the link needs (the session before the link, the link before the
// board).

#include "APP/APP_Wrapper.h"
#include "Evaluation/Board_Session.h"
#include "FakeBoard.h"

#include <QSignalSpy>

#include <memory>

struct Session_Fixture {
    std::unique_ptr<FakeBoard> board;
    std::unique_ptr<APP_Wrapper> link;
    std::unique_ptr<Board_Session> session;

    // false when no pseudo-terminal could be had.
    bool Set_Up() {
        board = std::make_unique<FakeBoard>();
        if (!board->isValid()) {
            return false;
        }
        board->setAutoAnswer(true);
        link = std::make_unique<APP_Wrapper>(DEV_PERIPH_UART);
        session = std::make_unique<Board_Session>(*link);
        return true;
    }

    void Tear_Down() {
        session.reset();
        if (link) {
            link->APP_Teardown();
        }
        link.reset();
        board.reset();
    }

    // Opens the fake board's port and waits until the session is ready.
    bool Open(int settle_ms = 0) {
        session->Set_Settle_Ms(settle_ms);
        QSignalSpy ready(session.get(), &Board_Session::ready);
        return session->Open(board->portPath()) && (ready.count() > 0 || ready.wait(5000));
    }
};
