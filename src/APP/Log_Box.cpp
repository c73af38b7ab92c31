#include "APP/Log_Box.h"

#include "APP/GUI_Lib/TextEdit_Class.h"
#include "Evaluation/Whole_File.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <climits>
#include <limits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#endif

namespace {
// The journal is read back in pieces of this size for the export.
constexpr qint64 journal_piece = 64 * 1024;

QTextCharFormat coloured(const QColor &colour) {
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}
} // namespace

Log_Box::Log_Box(TextEditClass *edit_, QObject *parent)
    : QObject(parent)
    , edit(edit_) {
    paint_hold.setSingleShot(true);
    connect(&paint_hold, &QTimer::timeout, this, [this] {
        if (flush_queued) {
            Flush();
        }
    });

    QScrollBar *bar = edit->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!adjusting_view) {
            at_end = value >= bar->maximum();
        }
    });
    // The layout of a long batch may go on after the flush: the end stays in view.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (at_end) {
            QScopedValueRollback<bool> adjusting(adjusting_view, true);
            bar->setValue(maximum);
        }
    });
    Open_Journal();
}

Log_Box::~Log_Box() {
    Drop_Segment(journal_before);
    Drop_Segment(journal_now);
    if (edit) {
        edit->setUpdatesEnabled(true);
    }
}

qint64 Log_Box::Default_Journal_Limit() {
    bool ok = false;
    const qint64 bytes = qEnvironmentVariable("KOLVANE_LOG_JOURNAL_LIMIT").toLongLong(&ok);
    return ok && bytes > 0 ? bytes : JOURNAL_LIMIT;
}

void Log_Box::Set_Journal_Limit(qint64 bytes) {
    journal_limit = std::max<qint64>(2, bytes);
}

qint64 Log_Box::Memory_Limit() const {
    return std::min(journal_limit, MEMORY_LIMIT);
}

void Log_Box::Open_Journal() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) {
        Keep_In_Memory(QStringLiteral("no cache folder"));
        return;
    }
    const QDir folder(QDir(cache).filePath(QStringLiteral("Kolvane")));
    // The session's log is the user's own: the folder is for the user alone.
    if (!folder.mkpath(QStringLiteral(".")) ||
        !QFile::setPermissions(folder.path(),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        Keep_In_Memory(folder.path() + QStringLiteral(" cannot be made private"));
        return;
    }
    journal_folder = folder.path();
    Remove_Dead_Journals(folder);
    QString why;
    journal_now.file = New_Journal_File(&why);
    if (!journal_now.file) {
        Keep_In_Memory(why);
    }
}

// Journals left by a process that ended without removing its own (killed,
// crashed) are of no use to anyone.
void Log_Box::Remove_Dead_Journals(const QDir &folder) {
#ifdef Q_OS_UNIX
    const QRegularExpression name(QStringLiteral("^log-box-(\\d+)-\\d+\\.log$"));
    const QStringList files =
        folder.entryList({QStringLiteral("log-box-*.log")}, QDir::Files | QDir::Hidden);
    for (const QString &file : files) {
        const QRegularExpressionMatch match = name.match(file);
        bool ok = false;
        const qint64 pid = match.captured(1).toLongLong(&ok);
        if (!match.hasMatch() || !ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max() ||
            pid == QCoreApplication::applicationPid()) {
            continue;
        }
        // EPERM: the process runs, as someone else.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            QFile::remove(folder.filePath(file));
        }
    }
#else
    Q_UNUSED(folder)
#endif
}

// A new file of this process's own, never one that is there already (a
// left-over, or a link placed by someone else), readable by the user alone.
std::unique_ptr<QFile> Log_Box::New_Journal_File(QString *why) const {
    if (journal_folder.isEmpty()) {
        *why = QStringLiteral("no journal folder");
        return nullptr;
    }
    const QDir folder(journal_folder);
    static std::atomic<int> files{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto file =
            std::make_unique<QFile>(folder.filePath(QStringLiteral("log-box-%1-%2.log")
                                                        .arg(QCoreApplication::applicationPid())
                                                        .arg(files.fetch_add(1))));
        if (file->open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            if (file->setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
                return file;
            }
            *why = file->fileName() + QStringLiteral(": ") + file->errorString();
            file->remove();
            return nullptr;
        }
        *why = file->fileName() + QStringLiteral(": ") + file->errorString();
        if (file->error() != QFileDevice::OpenError || !file->exists()) {
            break;
        }
    }
    return nullptr;
}

// --- Appending -----------------------------------------------------------------------------

QString Log_Box::Log_Timestamp(const QDate &date, const QTime &time) {
    // English month names whatever the user's locale.
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QLatin1Char zero('0');
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(date.day(), 2, 10, zero)
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.year(), 4, 10, zero)
        .arg(time.hour(), 2, 10, zero)
        .arg(time.minute(), 2, 10, zero)
        .arg(time.second(), 2, 10, zero)
        .arg(time.msec() / 10, 2, 10, zero);
}

QString Log_Box::Last_Line() const {
    const QString &text = open_handle != 0 ? open_line.text : last_text;
    return text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
}

void Log_Box::Append(const QString &text, const QColor &colour) {
    Close_Updatable();
    last_text = text;
    pending.append({text, colour});
    Journal_Line(text);
    Queue_Flush();
}

void Log_Box::Append_Timestamped(const QString &message) {
    const QDateTime now = QDateTime::currentDateTime();
    Append(Log_Timestamp(now.date(), now.time()) + QStringLiteral(" | ") + message,
           QColor(Qt::gray));
}

int Log_Box::Append_Updatable(const QString &text, const QColor &colour) {
    Close_Updatable();
    open_line = {text, colour};
    pending.append(open_line);
    open_pending = pending.size() - 1;
    last_handle = last_handle == INT_MAX ? 1 : last_handle + 1;
    open_handle = last_handle;
    Queue_Flush();
    return open_handle;
}

bool Log_Box::Update_Line(int handle, const QString &text, const QColor &colour) {
    if (handle <= 0 || handle != open_handle) {
        return false;
    }
    open_line = {text, colour};
    if (open_pending >= 0) {
        pending[open_pending] = open_line;
    } else {
        replace_last = true;
        last_replacement = open_line;
    }
    Queue_Flush();
    return true;
}

// The updatable line keeps the text it has now: the journal gets it.
void Log_Box::Close_Updatable() {
    if (open_handle != 0) {
        Journal_Line(open_line.text);
        open_handle = 0;
        open_pending = -1;
    }
}

void Log_Box::Journal_Line(const QString &text) {
    if (journaled_lines > 0) {
        journal_batch += QLatin1Char('\n');
    }
    journal_batch += text;
    ++journaled_lines;
    ++batch_lines;
}

void Log_Box::Queue_Flush() {
    if (flush_queued) {
        return;
    }
    flush_queued = true;
    // While the painting is held, lines gather until the hold ends: inserting
    // them earlier would cost a layout each and show nothing more.
    if (!paint_hold.isActive()) {
        QMetaObject::invokeMethod(this, &Log_Box::Flush, Qt::QueuedConnection);
    }
}

void Log_Box::Clear() {
    pending.clear();
    replace_last = false;
    last_length = 0;
    messages_shown = 0;
    last_text.clear();
    open_handle = 0;
    open_pending = -1;
    journal_batch.clear();
    journaled_lines = 0;
    batch_lines = 0;
    Drop_Segment(journal_before);
    dropped_lines = 0;
    journal_now.text.clear();
    journal_now.size = 0;
    journal_now.lines = 0;
    if (journal_now.file && !journal_now.file->resize(0)) {
        Keep_In_Memory(journal_now.file->errorString());
    }
    if (edit) {
        edit->clear();
    }
    at_end = true;
}

void Log_Box::Set_Max_Lines(int lines) {
    max_lines = std::max(1, lines);
    trim_due = true;
    Queue_Flush();
}

// --- The batch of one turn -----------------------------------------------------------------

void Log_Box::Flush() {
    flush_queued = false;
    Write_Journal();
    if (!edit || (pending.isEmpty() && !replace_last && !trim_due)) {
        return;
    }
    QScrollBar *bar = edit->verticalScrollBar();
    const bool follow = at_end;
    const View_Anchor anchor = follow ? View_Anchor() : Top_Of_View();
    QScopedValueRollback<bool> adjusting(adjusting_view, true);

    QTextDocument *doc = edit->document();
    QTextCursor cursor(doc);
    // One edit, so the document is laid out once per batch; inside it the
    // cursor also skips working out its on-screen position.
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (replace_last && messages_shown > 0) {
        const int end = cursor.position();
        const int start = std::max(0, end - last_length);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.insertText(last_replacement.text, coloured(last_replacement.colour));
        last_length = cursor.position() - start;
    }
    replace_last = false;
    trim_due = false;
    for (const Line &line : qAsConst(pending)) {
        const QTextCharFormat format = coloured(line.colour);
        if (messages_shown > 0) {
            cursor.insertBlock(QTextBlockFormat(), format);
        }
        const int start = cursor.position();
        cursor.insertText(line.text, format);
        last_length = cursor.position() - start;
        ++messages_shown;
    }
    pending.clear();
    open_pending = -1;
    cursor.endEditBlock();
    // An edit of its own: in one with the insertion the whole document
    // would be laid out anew.
    const int removed = Trim_Top();
    edit->setTextColor(Qt::black);

    if (follow) {
        bar->setValue(bar->maximum());
    } else {
        Restore_View(anchor, removed);
    }
    at_end = follow || bar->value() >= bar->maximum();
    Hold_Painting();
}

// Over the limit, the oldest lines go down to a tenth below it: every
// removal at the top moves every line left, which costs as much as a layout
// of the whole box, so it is done once per tenth and not on every batch.
// How many blocks went.
int Log_Box::Trim_Top() {
    QTextDocument *doc = edit->document();
    if (doc->blockCount() <= max_lines) {
        return 0;
    }
    const int excess = doc->blockCount() - (max_lines - max_lines / 10);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setPosition(doc->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    return excess;
}

Log_Box::View_Anchor Log_Box::Top_Of_View() const {
    const QTextCursor top = edit->cursorForPosition(QPoint(0, 0));
    const QRectF rect = edit->document()->documentLayout()->blockBoundingRect(top.block());
    return {top.blockNumber(), edit->verticalScrollBar()->value() - qRound(rect.top())};
}

void Log_Box::Restore_View(const View_Anchor &anchor, int removed_blocks) {
    QScrollBar *bar = edit->verticalScrollBar();
    const int block = anchor.block - removed_blocks;
    if (block < 0) {
        bar->setValue(0); // that line has left the box: the oldest one shown
        return;
    }
    QTextDocument *doc = edit->document();
    const QRectF rect = doc->documentLayout()->blockBoundingRect(doc->findBlockByNumber(block));
    bar->setValue(qRound(rect.top()) + anchor.offset);
}

// The box is painted when a batch goes in. Lines that come within one frame
// of the screen after a batch wait for the end of that frame and go in, and
// are painted, together: the box is brought up to date at most once per
// frame, however fast lines come.
void Log_Box::Hold_Painting() {
    if (paint_hold.isActive()) {
        return;
    }
    paint_hold.start(std::max(Frame_Ms(), paint_floor_ms));
}

void Log_Box::Set_Paint_Floor_Ms(int ms) {
    paint_floor_ms = std::max(0, ms);
}

int Log_Box::Frame_Ms() const {
    const QWidget *window = edit ? edit->window() : nullptr;
    const QScreen *screen =
        window && window->windowHandle() ? window->windowHandle()->screen() : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const qreal rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : DEFAULT_RATE;
    return std::max(1, qRound(1000 / rate));
}

// --- Journal -------------------------------------------------------------------------------

QString Log_Box::Journal_Path() const {
    return journal_now.file ? journal_now.file->fileName() : QString();
}

void Log_Box::Drop_Segment(Segment &segment) {
    if (segment.file) {
        segment.file->remove();
        segment.file.reset();
    }
    dropped_lines += segment.lines;
    segment.text.clear();
    segment.size = 0;
    segment.lines = 0;
}

// The journal is two files, or two texts in memory: past half the limit,
// the older one goes, the newer one becomes the older, and a new one starts,
// so that the oldest lines leave without the rest being copied.
void Log_Box::Write_Journal() {
    if (batch_lines == 0) {
        return;
    }
    if (journal_now.file) {
        const QByteArray bytes = journal_batch.toUtf8();
        if (journal_now.size > 0 && journal_now.size + bytes.size() > journal_limit / 2) {
            QString why;
            std::unique_ptr<QFile> next = New_Journal_File(&why);
            if (next) {
                Drop_Segment(journal_before);
                journal_before = std::move(journal_now);
                journal_now = Segment();
                journal_now.file = std::move(next);
            } else {
                Keep_In_Memory(why);
            }
        }
        if (journal_now.file) {
            // An export reads the file through the same handle, from its start.
            if (journal_now.file->seek(journal_now.size) &&
                journal_now.file->write(bytes) == bytes.size()) {
                journal_now.size += bytes.size();
                journal_now.lines += batch_lines;
                journal_batch.clear();
                batch_lines = 0;
                return;
            }
            Keep_In_Memory(journal_now.file->errorString());
        }
    }
    if (journal_now.size > 0 && journal_now.size + journal_batch.size() > Memory_Limit() / 2) {
        Drop_Segment(journal_before);
        journal_before = std::move(journal_now);
        journal_now = Segment();
    }
    journal_now.text += journal_batch;
    journal_now.size += journal_batch.size();
    journal_now.lines += batch_lines;
    journal_batch.clear();
    batch_lines = 0;
}

namespace {
// The newest part of a segment's text within max characters, cut at a line
// start; lines: how many lines begin in text. Gives how many lines went.
qint64 Keep_Tail(QString &text, qint64 max, qint64 lines) {
    if (text.size() <= max) {
        return 0;
    }
    const int cut = text.indexOf(QLatin1Char('\n'), int(text.size() - max));
    text = cut < 0 ? QString() : text.mid(cut);
    const qint64 left = text.count(QLatin1Char('\n'));
    return lines - left;
}
} // namespace

// What reached the files comes back into memory, as far as the memory
// limit goes, and the files go. Said once in the box, in red, and on the
// standard error.
void Log_Box::Keep_In_Memory(const QString &why) {
    const QString where =
        journal_folder.isEmpty() ? QStringLiteral("the cache folder") : journal_folder;
    const QString line =
        QStringLiteral("The log cannot be kept in %1 (%2); the latest %3 MB of it are kept in "
                       "memory for the export.")
            .arg(where, why)
            .arg(double(Memory_Limit()) / 1e6, 0, 'g', 3);
    qWarning().noquote() << QStringLiteral("Log box: the journal cannot be written (%1);").arg(why)
                         << "the lines for the export are kept in memory";
    for (Segment *segment : {&journal_before, &journal_now}) {
        if (!segment->file) {
            continue;
        }
        QByteArray kept;
        if (segment->size > 0 && segment->file->seek(0)) {
            kept = segment->file->read(segment->size);
        }
        segment->file->remove();
        segment->file.reset();
        if (kept.size() != segment->size) {
            // Lost from the export: counted as dropped.
            dropped_lines += segment->lines;
            segment->lines = 0;
            kept.clear();
        }
        segment->text = QString::fromUtf8(kept);
        const qint64 gone = Keep_Tail(segment->text, Memory_Limit() / 2, segment->lines);
        dropped_lines += gone;
        segment->lines -= gone;
        segment->size = segment->text.size();
    }
    Append(line, Qt::red);
}

QString Log_Box::Dropped_Line() const {
    return QStringLiteral("-- %1 earlier lines dropped: the log keeps at most %2 MB --")
        .arg(dropped_lines)
        .arg(double(journal_limit) / 1e6, 0, 'g', 3);
}

QString Log_Box::Full_Text() const {
    QString text;
    Export_Snapshot snapshot;
    QString reason;
    if (!Take_Export(&snapshot, &reason) || !Each_Piece(
                                                snapshot,
                                                [&text](const QString &piece) {
                                                    text += piece;
                                                    return true;
                                                },
                                                &reason)) {
        qWarning().noquote() << "Log box:" << reason;
    }
    return text;
}

bool Log_Box::Export_To(const QString &path, QString *error) const {
    Export_Snapshot snapshot;
    QString reason;
    if (!Take_Export(&snapshot, &reason)) {
        if (error) {
            *error = path + QStringLiteral(": ") + reason;
        }
        return false;
    }
    return Write_Export(snapshot, path, error);
}

bool Log_Box::Take_Export(Export_Snapshot *snapshot, QString *reason) const {
    snapshot->pieces.clear();
    const auto text = [snapshot](const QString &piece) {
        snapshot->pieces.push_back({piece, nullptr, 0, QString()});
    };
    if (dropped_lines > 0) {
        text(Dropped_Line());
    }
    for (const Segment *segment : {&journal_before, &journal_now}) {
        if (!segment->file) {
            text(segment->text);
            continue;
        }
        // A handle of its own, opened on the file this box holds open (not on
        // its name, which a cleaner may have removed), with an offset of its
        // own: the box goes on writing through its handle meanwhile.
        QFile &file = *segment->file;
        file.flush();
#ifdef Q_OS_LINUX
        const QString own = QStringLiteral("/proc/self/fd/%1").arg(file.handle());
#else
        const QString own = file.fileName();
#endif
        auto reader = std::make_shared<QFile>(own);
        if (!reader->open(QIODevice::ReadOnly)) {
            *reason = QStringLiteral("the journal ") + file.fileName() + QStringLiteral(": ") +
                      reader->errorString();
            return false;
        }
        snapshot->pieces.push_back({QString(), std::move(reader), segment->size, file.fileName()});
    }
    text(journal_batch);
    if (open_handle != 0) {
        text(journaled_lines > 0 ? QLatin1Char('\n') + open_line.text : open_line.text);
    }
    return true;
}

bool Log_Box::Each_Piece(const Export_Snapshot &snapshot,
                         const std::function<bool(const QString &)> &put, QString *reason) {
    for (const Export_Snapshot::Piece &piece : snapshot.pieces) {
        if (!piece.file) {
            if (!put(piece.text)) {
                return false;
            }
            continue;
        }
        // A character may be cut between two pieces: the decoder keeps its start.
        const std::unique_ptr<QTextDecoder> decoder(
            QTextCodec::codecForName("UTF-8")->makeDecoder(QTextCodec::IgnoreHeader));
        for (qint64 left = piece.size; left > 0;) {
            const QByteArray bytes = piece.file->read(std::min(left, journal_piece));
            if (bytes.isEmpty()) {
                *reason =
                    QStringLiteral("the journal ") + piece.name + QStringLiteral(" ends early");
                return false;
            }
            left -= bytes.size();
            if (!put(decoder->toUnicode(bytes))) {
                return false;
            }
        }
    }
    return true;
}

bool Log_Box::Write_Export(const Export_Snapshot &snapshot, const QString &path, QString *error) {
    Whole_File file(path, true);
    const std::unique_ptr<QTextEncoder> encoder(
        QTextCodec::codecForLocale()->makeEncoder(QTextCodec::IgnoreHeader));
    QString reason;
    const auto put = [&](const QString &piece) {
        if (!file.Write(encoder->fromUnicode(piece))) {
            reason = file.Error();
            return false;
        }
        return true;
    };
    const bool written =
        file.Check(true) && file.Open() && Each_Piece(snapshot, put, &reason) && file.Commit();
    if (!written && error) {
        *error = path + QStringLiteral(": ") + (reason.isEmpty() ? file.Error() : reason);
    }
    return written;
}
