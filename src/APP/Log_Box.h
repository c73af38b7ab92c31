#pragma once

// The log box's behaviour over its text area: lines appended in colour and
// inserted in batches, at most Max_Lines() of them shown, and the lines
// since the last Clear kept in a journal for the export: files of the user's
// alone (mode 0600, in a 0700 folder) in the user's cache folder,
// ~/.cache/Kolvane/log-box-<pid>-<n>.log, at most Journal_Limit() bytes of
// them (200 MB unless KOLVANE_LOG_JOURNAL_LIMIT says otherwise); past it the
// oldest lines go, and the export begins with a line that says how many.
// When no file can be written, the newest lines are kept in memory instead,
// at most 16 MB of them, and a red line in the box says so. Journals left by
// processes that no longer run are removed when a box opens.
//
// The lines appended in one turn of the event loop go in as one edit on the
// next turn. Then painting is held back for one frame of the screen (its
// refresh rate, 60 Hz when it tells none), and lines that come meanwhile wait
// for the end of the hold, when they go in and are painted together. The view follows the end only
// when it was at the end; otherwise the first visible line stays where it was, also while lines are
// dropped from the top.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QDate;
class QDir;
class QFile;
class QTime;
class TextEditClass;

class Log_Box : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_LINES = 10000;
    static constexpr qint64 JOURNAL_LIMIT = 200 * 1000 * 1000;
    static constexpr qint64 MEMORY_LIMIT = 16 * 1000 * 1000;
    // Frames a second when the screen tells no refresh rate.
    static constexpr int DEFAULT_RATE = 60;

    explicit Log_Box(TextEditClass *edit, QObject *parent = nullptr);
    // Removes the journal file; the text area is painted again.
    ~Log_Box() override;
    Log_Box(const Log_Box &) = delete;
    Log_Box &operator=(const Log_Box &) = delete;

    // "07-Mar-2021 09:05:04.23": English month, hundredths cut off.
    static QString Log_Timestamp(const QDate &date, const QTime &time);

    // One message as one new line (a message with line ends gives several),
    // inserted as plain text, never as markup.
    void Append(const QString &text, const QColor &colour);
    // The message after the local time and " | ", in gray.
    void Append_Timestamped(const QString &message);

    // A line that Update_Line can redraw (a progress bar): a handle above 0.
    // It stays updatable until any other line is appended after it; the
    // journal and the export get the text it had then.
    int Append_Updatable(const QString &text, const QColor &colour);
    // false when the line is no longer updatable (another line came after
    // it, or the box was cleared): the caller appends a new one.
    bool Update_Line(int handle, const QString &text, const QColor &colour);

    // Empties the box and the journal.
    void Clear();

    // Inserts the waiting lines now.
    void Flush();
    // How long painting is held after a batch: one frame of the box's screen.
    int Frame_Ms() const;
    // Paints at most once in this many milliseconds, even on a faster
    // screen (0: once a frame). The window slows it while a sweep runs: the
    // GUI thread that paints also hands each answer on to the next code.
    void Set_Paint_Floor_Ms(int ms);

    // The last line since the last Clear (an updatable one as it is now);
    // empty when none. Kept aside, so that it costs no reading of the journal.
    QString Last_Line() const;

    // Every line since the last Clear, in order, joined by line ends (the box's
    // plain text had it never dropped a line).
    QString Full_Text() const;
    // Replaces the file at path as a whole with Full_Text(), or leaves it as
    // it was: false and "<path>: <reason>" in error when anything failed.
    bool Export_To(const QString &path, QString *error) const;

    // What an export writes, taken at one moment: texts, and the journal's
    // files through read handles of their own, so that it can be written on
    // another thread while the box goes on (and a cleaner that removes a
    // journal file takes nothing away).
    struct Export_Snapshot {
        struct Piece {
            QString text;
            std::shared_ptr<QFile> file; // read from its start, size bytes of UTF-8
            qint64 size = 0;
            QString name; // the journal file's name, for a failure
        };
        std::vector<Piece> pieces;
    };
    // false with the reason when the journal could not be read.
    bool Take_Export(Export_Snapshot *snapshot, QString *reason) const;
    // Writes a snapshot as Export_To does; on any thread.
    static bool Write_Export(const Export_Snapshot &snapshot, const QString &path, QString *error);

    // Lines shown at most (MAX_LINES unless set). When a batch goes over, the
    // oldest leave the top down to a tenth below the limit, so that this
    // costly removal happens once per tenth of the limit, not per batch.
    void Set_Max_Lines(int lines);
    int Max_Lines() const { return max_lines; }

    // The journal file now written; empty while lines are kept in memory.
    QString Journal_Path() const;
    // Bytes the journal keeps at most; the oldest lines go past it.
    void Set_Journal_Limit(qint64 bytes);
    qint64 Journal_Limit() const { return journal_limit; }
    // JOURNAL_LIMIT, or the bytes KOLVANE_LOG_JOURNAL_LIMIT names.
    static qint64 Default_Journal_Limit();

private:
    struct Line {
        QString text;
        QColor colour;
    };
    // Where the top of the view is: a block and how far into it.
    struct View_Anchor {
        int block = 0;
        int offset = 0;
    };
    // One part of the journal: a file, or (without one) a text in memory.
    struct Segment {
        std::unique_ptr<QFile> file;
        QString text;
        qint64 size = 0;  // bytes in the file, or characters in the text
        qint64 lines = 0; // lines that begin in it
    };

    void Open_Journal();
    static void Remove_Dead_Journals(const QDir &folder);
    std::unique_ptr<QFile> New_Journal_File(QString *why) const;
    void Drop_Segment(Segment &segment);
    qint64 Memory_Limit() const;
    QString Dropped_Line() const;
    void Queue_Flush();
    void Close_Updatable();
    void Journal_Line(const QString &text);
    void Write_Journal();
    void Keep_In_Memory(const QString &why);
    // Hands a snapshot's lines to put, in pieces, in order (on any thread);
    // false with the reason when the journal or put failed.
    static bool Each_Piece(const Export_Snapshot &snapshot,
                           const std::function<bool(const QString &)> &put, QString *reason);
    int Trim_Top();
    View_Anchor Top_Of_View() const;
    void Restore_View(const View_Anchor &anchor, int removed_blocks);
    void Hold_Painting();

    // Guarded: the window may take its widgets down before the box.
    QPointer<TextEditClass> edit;
    int max_lines = MAX_LINES;

    // Lines waiting for the next turn of the event loop.
    QVector<Line> pending;
    bool flush_queued = false;
    // The text of the last message in the box now, which an update replaces
    // at the next flush; its length in the document.
    bool replace_last = false;
    // The limit has changed: the next flush trims even without news.
    bool trim_due = false;
    Line last_replacement;
    int last_length = 0;
    // Messages in the box since the last Clear (dropped ones included).
    qint64 messages_shown = 0;

    // The updatable line: 0 when none. It is always the last message.
    int open_handle = 0;
    int last_handle = 0;
    // Its index in pending while it waits there, else -1.
    int open_pending = -1;
    Line open_line;
    // The text of the last message appended.
    QString last_text;

    // Settled lines not yet in the journal, how many lines since the last
    // Clear, and how many of them are in the batch.
    QString journal_batch;
    qint64 journaled_lines = 0;
    qint64 batch_lines = 0;
    QString journal_folder;
    // The older part of the journal and the one being written.
    Segment journal_before;
    Segment journal_now;
    qint64 dropped_lines = 0;
    qint64 journal_limit = Default_Journal_Limit();

    // Follows the end while true; the user's scrolling sets it.
    bool at_end = true;
    bool adjusting_view = false;
    int paint_floor_ms = 0;
    QTimer paint_hold;
};
