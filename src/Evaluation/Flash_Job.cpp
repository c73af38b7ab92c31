/*
 * Runs the flashing program as a child process, one upload at a time, and reports its lines, its
 * progress and a closing verdict through signals. Start checks the hex file, logs the quoted
 * command line, resets the parse state and starts two single-shot timers. Read_Output restarts the
 * silence timer on every chunk, cuts the merged output at each line end and turns progress bars
 * into progress signals. A stop or a timer only records a reason and kills the process;
 * Process_Finished then picks the outcome, and End clears running_ before it emits, so a listener
 * may start again at once.
 */
#include "Evaluation/Flash_Job.h"

#include "Evaluation/Hex_File_Check.h"

#include <QRegularExpression>
#include <QSerialPort>

namespace {

// "Writing | ################################################## | 100% 0.52s"
const QRegularExpression &Finished_Bar() {
    // The stage is lazy, so it ends at the first " | "; any run of '#' and spaces may follow, then
    // the percent. The example above gives "Writing" and "100".
    static const QRegularExpression bar(QStringLiteral("^(\\w[\\w ]*?) \\| #* *\\| (\\d+)%"));
    return bar;
}

// The same bar while it is still being drawn, one '#' for every 2 %.
const QRegularExpression &Growing_Bar() {
    // Anchored at the end with no closing '|', this matches only the unterminated rest of the
    // output: "Writing | ####" gives four marks.
    static const QRegularExpression bar(QStringLiteral("^(\\w[\\w ]*?) \\| (#*)$"));
    return bar;
}

// avrdude's and the serial flash programmer's words for a bootloader that
// never answered ("stk500_getsync(): not in sync", "programmer is not responding").
const QRegularExpression &No_Answer() {
    // Searched anywhere in a line; one hit during the run is enough to add the bootloader hint to
    // a failing verdict.
    static const QRegularExpression words(
        QStringLiteral("not in sync|not responding|no response|getsync"),
        QRegularExpression::CaseInsensitiveOption);
    return words;
}

// A word the shell would split or expand is quoted: in double quotes for
// Windows' command line, in single quotes for a POSIX shell.
QString Quoted(const QString &word) {
#if defined(Q_OS_WIN)
    static const QRegularExpression plain(QStringLiteral("^[\\w@%+=:,./\\\\-]+$"));
    const QLatin1Char quote('"');
    const QLatin1String escaped_quote("\\\"");
#else
    static const QRegularExpression plain(QStringLiteral("^[\\w@%+=:,./-]+$"));
    const QLatin1Char quote('\'');
    const QLatin1String escaped_quote("'\\''");
#endif
    // A word made only of the allowed characters stays as it is. Any other word is wrapped in
    // quotes, with each inner quote escaped: on POSIX, "my file.hex" becomes 'my file.hex' and
    // it's becomes 'it'\''s'.
    if (plain.match(word).hasMatch()) {
        return word;
    }
    // replace works in place, so a copy of the const word is changed.
    QString inner = word;
    return quote + inner.replace(quote, escaped_quote) + quote;
}

} // namespace

Flash_Job::Flash_Job(QObject *parent)
    : QObject(parent) {
    // The flasher's error output and standard output come through one stream, so Read_Output
    // parses both.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // The silence timer is restarted by every read, while the total timer runs once from Start.
    silence_timer_.setSingleShot(true);
    silence_timer_.setInterval(DEFAULT_SILENCE_MS);
    total_timer_.setSingleShot(true);
    total_timer_.setInterval(DEFAULT_TOTAL_MS);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &Flash_Job::Read_Output);
    connect(&process_, &QProcess::errorOccurred, this, &Flash_Job::Process_Error);
    connect(&process_, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &Flash_Job::Process_Finished);
    // A timeout only reaches Stop_For, which kills the process; the verdict that names the limit
    // is written in Process_Finished.
    connect(&silence_timer_, &QTimer::timeout, this,
            [this] { Stop_For(Outcome::Silent_Too_Long); });
    connect(&total_timer_, &QTimer::timeout, this, [this] { Stop_For(Outcome::Ran_Too_Long); });
}

Flash_Job::~Flash_Job() {
    // Whoever listened may be half gone: no signal leaves from here on.
    blockSignals(true);
    // Cutting the process's connections keeps a finish or an error caused by the kill below from
    // reaching a job that is being destroyed.
    process_.disconnect(this);
    // A flasher still running is killed and waited for, at most STOP_WAIT_MS.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(STOP_WAIT_MS);
    }
}

QStringList Flash_Job::Arguments(const Flash_Choices &choices) {
    if (choices.target == Flash_Choices::Target::ATmega328P) {
        // For the ATmega328P the arguments name the config file, the part, the programmer, the
        // port and the baud rate, then the flash write of choices.hex_file.
        return {QStringLiteral("-C"),
                choices.config,
                QStringLiteral("-p"),
                QStringLiteral("atmega328p"),
                QStringLiteral("-c"),
                QStringLiteral("arduino"),
                QStringLiteral("-P"),
                choices.port,
                QStringLiteral("-b"),
                choices.baud_rate,
                QStringLiteral("-D"),
                QStringLiteral("-Uflash:w:") + choices.hex_file + QStringLiteral(":i")};
    }
    return {QStringLiteral("-a"),      QStringLiteral("-b"), choices.baud_rate,
            QStringLiteral("-p"),      choices.port,         QStringLiteral("-t"),
            QStringLiteral("MerrowX"), QStringLiteral("-x"), QStringLiteral("program"),
            choices.hex_file};
}

QString Flash_Job::Progress_Text(const QString &stage, int percent) {
    constexpr int cells = 25;
    // 25 cells, so 50 % gives 12 marks and 13 dots: "Writing | ############............. | 50%".
    const int filled = percent * cells / 100;
    return QStringLiteral("%1 | %2%3 | %4%")
        .arg(stage, QString(filled, QLatin1Char('#')), QString(cells - filled, QLatin1Char('.')))
        .arg(percent);
}

QString Flash_Job::Command_Line(const QString &program, const QStringList &arguments) {
    // Each word is quoted on its own and the words are joined by single spaces.
    QStringList words{Quoted(program)};
    for (const QString &argument : arguments) {
        words << Quoted(argument);
    }
    return words.join(QLatin1Char(' '));
}

qint64 Flash_Job::Flash_Limit(Flash_Choices::Target target) {
    // Only the ATmega328P target passes a flash size to the hex check; every other target passes
    // 0.
    return target == Flash_Choices::Target::ATmega328P ? Hex_File_Check::ATMEGA328P_APP_FLASH : 0;
}

void Flash_Job::Set_Time_Limits(int silence_ms, int total_ms) {
    silence_timer_.setInterval(silence_ms);
    total_timer_.setInterval(total_ms);
}

bool Flash_Job::Running() const {
    return running_;
}

std::optional<QString> Flash_Job::Hex_Refusal(const Flash_Choices &choices) {
    const Hex_File_Check::Result hex =
        Hex_File_Check::Check_File(choices.hex_file, Flash_Limit(choices.target));
    if (hex.ok) {
        return std::nullopt;
    }
    return QStringLiteral("Firmware upload not started: %1 %2.")
        .arg(choices.hex_file, hex.Describe());
}

std::optional<QString> Flash_Job::Port_Refusal(const QString &port, Connect_Error::Reader reader) {
    // A live lock holder refuses the port before any open is tried. With the permission error
    // passed in, Explain reports In_Use when the device can be read and written, or
    // Permission_Denied otherwise.
    if (Connect_Error::Lock_Holder(port)) {
        return Connect_Error::Explain(port, {QSerialPort::PermissionError, QString()}, reader);
    }
    QSerialPort probe(port);
    // A trial open that succeeds is closed at once, leaving the port free for the flasher.
    if (probe.open(QIODevice::ReadWrite)) {
        probe.close();
        return std::nullopt;
    }
    const Port_Open_Error error{probe.error(), probe.errorString()};
    // Only a port in use or a denied permission refuses the upload; a missing or odd device is
    // left for the flasher to judge.
    switch (Connect_Error::Cause_Of(port, error)) {
    case Connect_Error::Cause::In_Use:
    case Connect_Error::Cause::Permission_Denied:
        return Connect_Error::Explain(port, error, reader);
    default:
        // Not a terminal as Qt sees one: the flashing program may still use it.
        return std::nullopt;
    }
}

bool Flash_Job::Start(const Flash_Choices &choices) {
    // A second start while a job runs changes neither the running job's choices nor its timers.
    if (running_) {
        emit log_line(QStringLiteral("Firmware upload already in progress: nothing started."),
                      Role::Failure);
        return false;
    }
    // choices_ is stored first because Process_Error and Process_Finished name choices_.program in
    // their verdicts.
    choices_ = choices;
    if (const std::optional<QString> verdict = Hex_Refusal(choices)) {
        emit log_line(*verdict, Role::Failure);
        // A refused hex file emits finished but never running_changed, because running_ was never
        // set.
        emit finished(Outcome::Bad_Hex_File, *verdict);
        return false;
    }
    const QStringList arguments = Arguments(choices);
    emit log_line(Command_Line(choices.program, arguments), Role::Command);

    // Each run begins with an empty line buffer, no bar or stage seen (percent -1), no no-answer
    // word and Finished as the stop reason; Where_It_Stopped reads these at the end.
    pending_.clear();
    bar_stage_.clear();
    bar_percent_ = -1;
    stage_.clear();
    percent_ = -1;
    no_answer_ = false;
    stopping_ = false;
    stop_reason_ = Outcome::Finished;
    running_ = true;
    clock_.start();
    emit running_changed(true);
    silence_timer_.start();
    total_timer_.start();
    process_.start(choices.program, arguments);
    // This returns running_ rather than true, so a start that End already closed through
    // Process_Error reads as false.
    return running_;
}

void Flash_Job::Stop() {
    Stop_For(Outcome::Stopped);
}

bool Flash_Job::Stop_And_Wait(int timeout_ms) {
    // Kills the process as Stop does, then blocks up to timeout_ms; the result tells only whether
    // the process has ended, not which verdict was given.
    Stop();
    if (process_.state() != QProcess::NotRunning) {
        process_.waitForFinished(timeout_ms);
    }
    return process_.state() == QProcess::NotRunning;
}

void Flash_Job::Stop_For(Outcome reason) {
    // The first reason wins: a later Stop or timeout during the same kill changes nothing.
    if (!running_ || stopping_) {
        return;
    }
    stopping_ = true;
    stop_reason_ = reason;
    silence_timer_.stop();
    total_timer_.stop();
    // kill only ends the process; running_ stays true until Process_Finished or Process_Error
    // reaches End.
    process_.kill();
}

void Flash_Job::Read_Output() {
    // Any output, even part of a bar, counts as a sign of life for the silence limit.
    silence_timer_.start();
    pending_ += process_.readAll();
    // Line ends are single bytes in UTF-8, so splitting bytes never cuts a character.
    for (;;) {
        const int end = pending_.indexOf('\n');
        const int cr = pending_.indexOf('\r');
        // The earlier of '\n' and '\r' ends a line, so bars redrawn with carriage returns split
        // apart. For example, "ab\r\ncd" gives "ab" and then "", and leaves "cd"; Take_Line drops
        // the empty line.
        const int cut = end < 0 ? cr : (cr < 0 ? end : std::min(end, cr));
        if (cut < 0) {
            break;
        }
        const QByteArray line = pending_.left(cut);
        pending_.remove(0, cut + 1);
        Take_Line(line);
    }
    // After the cut only the unterminated rest is left, and a growing bar can only be there.
    Show_Partial_Bar();
}

void Flash_Job::Take_Line(const QByteArray &bytes) {
    const QString line = QString::fromUtf8(bytes);
    const QRegularExpressionMatch bar = Finished_Bar().match(line);
    // A completed bar is shown as progress, not logged. The partial-bar memory is cleared so that
    // the next growing bar reports from its first mark, even when it repeats a stage and percent.
    if (bar.hasMatch()) {
        Report_Progress(bar.captured(1), std::min(100, bar.captured(2).toInt()));
        bar_stage_.clear();
        bar_percent_ = -1;
        return;
    }
    // Blank lines are neither logged nor searched.
    if (!line.trimmed().isEmpty()) {
        no_answer_ = no_answer_ || No_Answer().match(line).hasMatch();
        emit log_line(line, Role::Output);
    }
}

void Flash_Job::Report_Progress(const QString &stage, int percent) {
    stage_ = stage;
    percent_ = percent;
    emit progress(stage, percent);
}

void Flash_Job::Show_Partial_Bar() {
    const QRegularExpressionMatch bar = Growing_Bar().match(QString::fromUtf8(pending_));
    if (!bar.hasMatch()) {
        return;
    }
    // Two percent per mark, capped at 100: 50 marks make 100 %.
    const int percent = std::min(100, 2 * int(bar.capturedLength(2)));
    // The same unfinished bar is matched again on every read until its line ends, so only a change
    // of stage or percent is reported.
    if (bar.captured(1) != bar_stage_ || percent != bar_percent_) {
        bar_stage_ = bar.captured(1);
        bar_percent_ = percent;
        Report_Progress(bar_stage_, percent);
    }
}

void Flash_Job::Process_Error(QProcess::ProcessError error) {
    // Only a failure to start ends the job here; other errors are judged in Process_Finished by
    // exit status and code.
    if (error != QProcess::FailedToStart || !running_) {
        return;
    }
    End(Outcome::Not_Started, QStringLiteral("Firmware upload failed: %1 could not be started: %2.")
                                  .arg(choices_.program, process_.errorString()));
}

void Flash_Job::Process_Finished(int exit_code, QProcess::ExitStatus status) {
    if (!running_) {
        return;
    }
    // Whatever is left without a line end is still the program's word, but
    // a bar cut short was shown as progress; the verdict says where it stopped.
    Read_Output();
    // A leftover without a line end is logged unless it is a growing bar, which was already
    // reported as progress.
    if (!pending_.trimmed().isEmpty() &&
        !Growing_Bar().match(QString::fromUtf8(pending_)).hasMatch()) {
        Take_Line(pending_);
    }
    pending_.clear();
    const QString &program = choices_.program;
    Outcome outcome = Outcome::Finished;
    QString verdict;
    // A requested stop is checked first, so the status that the kill leaves is never read as a
    // crash or a failing exit code.
    if (stopping_) {
        switch (stop_reason_) {
        case Outcome::Silent_Too_Long:
            outcome = stop_reason_;
            verdict = QStringLiteral("Firmware upload stopped: %1 printed nothing for %2.")
                          .arg(program, Limit_Text(silence_timer_.interval()));
            break;
        case Outcome::Ran_Too_Long:
            outcome = stop_reason_;
            verdict = QStringLiteral("Firmware upload stopped: %1 ran longer than %2.")
                          .arg(program, Limit_Text(total_timer_.interval()));
            break;
        // The user's Stop, and any reason other than the two limits, reads as stopped by the user.
        default:
            outcome = Outcome::Stopped;
            verdict =
                QStringLiteral("Firmware upload stopped: %1 was stopped by the user.").arg(program);
            break;
        }
    } else if (status == QProcess::CrashExit) {
        outcome = Outcome::Crashed;
        verdict = QStringLiteral("Firmware upload failed: %1 crashed.").arg(program);
    } else if (exit_code != 0) {
        outcome = Outcome::Exit_Code;
        verdict = QStringLiteral("Firmware upload failed: %1 exited with code %2.")
                      .arg(program)
                      .arg(exit_code);
    }
    // Only a run that did not finish gets Where_It_Stopped added to its verdict.
    if (outcome != Outcome::Finished) {
        End(outcome, verdict + Where_It_Stopped(outcome));
    } else {
        // The elapsed time is shown with one decimal: 8520 ms gives "8.5 s".
        End(Outcome::Finished,
            QStringLiteral("Firmware upload finished (%1 s).")
                .arg(QString::number(double(clock_.elapsed()) / 1000.0, 'f', 1)));
    }
}

// The progress line last shown may look like a stage that completed: the
// verdict says where the run really stopped.
QString Flash_Job::Where_It_Stopped(Outcome outcome) const {
    QString where;
    // With stage "Writing" at 100 this gives " Stopped after Writing had finished."; with stage
    // "Reading" at 40 it gives " Reading stopped at 40 %."
    if (percent_ >= 100) {
        where = QStringLiteral(" Stopped after %1 had finished.").arg(stage_);
    } else if (percent_ >= 0) {
        where = QStringLiteral(" %1 stopped at %2 %.").arg(stage_).arg(percent_);
    }
    // A crash or the user's stop is no sign of a board that did not answer.
    if (outcome == Outcome::Crashed || outcome == Outcome::Stopped) {
        return where;
    }
    if (no_answer_) {
        return where + QStringLiteral(" The bootloader did not answer: wrong port, or the board "
                                      "is not in its bootloader.");
    }
    // No progress was ever seen, so where is empty; the line points at the port and the bootloader
    // instead.
    if (percent_ < 0) {
        return QStringLiteral(" No progress was shown: check that this is the board's port and "
                              "that the board is in its bootloader.");
    }
    return where;
}

void Flash_Job::End(Outcome outcome, const QString &verdict) {
    // running_ is cleared before any signal, so a listener of finished can call Start again at
    // once.
    running_ = false;
    stopping_ = false;
    silence_timer_.stop();
    total_timer_.stop();
    emit log_line(verdict, outcome == Outcome::Finished ? Role::Success : Role::Failure);
    emit running_changed(false);
    emit finished(outcome, verdict);
}

QString Flash_Job::Limit_Text(int ms) {
    // Whole minutes are shown in minutes, anything else in seconds: 120000 gives "2 min", 90000
    // gives "90 s" and 1500 gives "1.5 s".
    if (ms >= 60 * 1000 && ms % (60 * 1000) == 0) {
        return QStringLiteral("%1 min").arg(ms / (60 * 1000));
    }
    return QStringLiteral("%1 s").arg(QString::number(double(ms) / 1000.0));
}
