/*
 * Declares the version step. It has no options of its own and keeps the two connections that Start
 * makes and End drops.
 */
#pragma once

#include "CLI/Step_Command.h"

#include <QMetaObject>

// Runs the firmware-version handshake (80, 82, 84) and prints major.feature.minor.
class Version_Command : public Step_Command {
public:
    QString Name() const override { return QStringLiteral("version"); }
    QString Summary() const override;
    QString Synopsis() const override { return QStringLiteral("--port P [--json]"); }

    void Add_Step_Options(QCommandLineParser &) override {}
    bool Check_Step_Options(const QCommandLineParser &) override { return true; }
    void Start(Board_Session &session, Done done) override;
    int End(int exit_code) override;

private:
    // These connections are live only between Start and End.
    QMetaObject::Connection answer_watch_;
    QMetaObject::Connection failure_watch_;
};
