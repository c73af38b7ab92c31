// Drives the frame reader, the frame checks and the answer matching with one
// input and aborts on anything the byte stream and the writes cannot account
// for. No thread and no port: time is a counter, one tick per event.
//
// The input is a list of steps in time order; each step is one byte (its
// value modulo Step_Count picks the step) and the operand bytes the step reads
// (0 once the input is used up). The line is what the board has sent so far:
//   Raw_Byte     b              b goes onto the line
//   Frame        sel len d0 d1  a valid frame; sel % 8 picks the command:
//                               0 and 1 answer 16 (0 with error 0), 2 answer
//                               17, 3 81, 4 85, 5 83, 6 command 15, 7 the
//                               len byte as command
//   Cut_Frame    (frame) k      the first 1 + k % 9 bytes of such a frame
//   Bad_Frame    (frame) at x   such a frame with byte at % 10 xor-ed with x | 1
//   Feed         n              the next n % 32 bytes sent reach the reader
//                               (0: all that are waiting)
//   Handle       n              up to 1 + n % 4 delivered frames are matched
//   PPC_Write, Version_Write v  a write is announced (80, 82 or 84 by v % 3)
//   Clear, Discard_All
// At the end the rest of the line is fed and every frame matched. The frames
// of a line are found by scanning it from the start: a window that passes the
// checks is a frame and the scan goes on after it.

#include "APP/Answer_Matcher.h"
#include "MW/Frame_Protocol_Parser.h"
#include "MW/Frame_Stream_Reader.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#define FUZZ_CHECK(condition, message)                                                             \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "fuzz_frames: %s (%s, line %d)\n", message, #condition,           \
                         __LINE__);                                                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace {
using Parser = Frame_Protocol_Parser;
constexpr int Frame_Size = Parser::FP_Frame_Size;
// Keeps the quadratic reference checks fast on long inputs.
constexpr int Max_Line = 4096;

enum Step {
    Raw_Byte,
    Frame,
    Cut_Frame,
    Bad_Frame,
    Feed,
    Handle,
    PPC_Write,
    Version_Write,
    Clear,
    Discard_All,
    Step_Count
};

class Input {
public:
    Input(const std::uint8_t *data, std::size_t size)
        : data_(data)
        , size_(size) {}
    bool Done() const { return at_ >= size_; }
    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::uint8_t Answer_Command(std::uint8_t selector, std::uint8_t raw) {
    static constexpr std::uint8_t commands[] = {
        Parser::RSP_PPC_STATUS,    Parser::RSP_PPC_STATUS,
        Parser::RSP_PPC_DATA,      Parser::RSP_VERSION_MAJOR,
        Parser::RSP_VERSION_MINOR, Parser::RSP_VERSION_FEATURE,
        Parser::CMD_PPC_WRITE,     0};
    const std::uint8_t cmd = commands[selector % 8];
    return selector % 8 == 7 ? raw : cmd;
}

QByteArray Valid_Frame(Input &in) {
    const std::uint8_t selector = in.Next();
    const std::uint8_t len = in.Next();
    std::uint8_t data0 = in.Next();
    const std::uint8_t data1 = in.Next();
    if (selector % 8 == 0) {
        data0 = 0;
    }
    return Parser::FP_Build_Frame(Answer_Command(selector, len), len, data0, data1);
}

// CRC-16/MCRF4XX written out independently of the parser's.
std::uint16_t Reference_CRC(const char *bytes, int size) {
    std::uint16_t crc = 0xFFFF;
    for (int i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint8_t>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit) {
            const bool low = crc & 1;
            crc = static_cast<std::uint16_t>(crc >> 1);
            if (low) {
                crc ^= 0x8408;
            }
        }
    }
    return crc;
}

bool Reference_Valid(const char *w) {
    const auto byte = [w](int i) { return static_cast<std::uint8_t>(w[i]); };
    const std::uint16_t crc = Reference_CRC(w, 8);
    return byte(0) == 0xFF && byte(1) == 0xEF && byte(6) == 0xEF && byte(7) == 0xFF &&
           byte(8) == (crc >> 8) && byte(9) == (crc & 0xFF);
}

Parsed_Frame Fields(const char *w) {
    Parsed_Frame frame;
    frame.cmd = static_cast<std::uint8_t>(w[2]);
    frame.len = static_cast<std::uint8_t>(w[3]);
    frame.data0 = static_cast<std::uint8_t>(w[4]);
    frame.data1 = static_cast<std::uint8_t>(w[5]);
    return frame;
}

struct Found {
    int end = 0; // offset just past the frame in the line
    Parsed_Frame frame;
};

// The parser on every window of the line, against the reference checks.
void Check_Parser(const QByteArray &line) {
    Parser parser;
    for (int at = 0; at + Frame_Size <= line.size(); ++at) {
        const QByteArray window = line.mid(at, Frame_Size);
        const bool valid = Reference_Valid(window.constData());
        FUZZ_CHECK(parser.FP_Set_Elements(window), "a 10-byte window was refused");
        FUZZ_CHECK((parser.FP_Check_Format() && parser.FP_Check_CRC()) == valid,
                   "the parser's checks disagree with the reference");
        if (valid) {
            const Parsed_Frame fields = parser.FP_Get_Elements();
            FUZZ_CHECK(fields == Fields(window.constData()), "the parser read wrong fields");
            FUZZ_CHECK(Parser::FP_Build_Frame(fields.cmd, fields.len, fields.data0, fields.data1) ==
                           window,
                       "a frame built from the fields differs from the window");
        }
        // Any other size is refused and leaves the fields alone.
        const Parsed_Frame before = parser.FP_Get_Elements();
        const int short_size = static_cast<std::uint8_t>(window.at(9)) % Frame_Size;
        FUZZ_CHECK(!parser.FP_Set_Elements(window.left(short_size)), "a short chunk was loaded");
        FUZZ_CHECK(!parser.FP_Set_Elements(line.mid(at, Frame_Size + 1)) ||
                       at + Frame_Size == line.size(),
                   "a long chunk was loaded");
        FUZZ_CHECK(parser.FP_Get_Elements() == before, "a refused chunk changed the fields");
    }
}

void Check_Same(const QList<Parsed_Frame> &frames, const std::vector<Found> &expected,
                const char *message) {
    FUZZ_CHECK(static_cast<std::size_t>(frames.size()) == expected.size(), message);
    for (int i = 0; i < frames.size(); ++i) {
        FUZZ_CHECK(frames.at(i) == expected[static_cast<std::size_t>(i)].frame, message);
    }
}

// The whole line at once and byte by byte give the reference frames too.
void Check_Chunkings(const QByteArray &line, const std::vector<Found> &expected) {
    Parser whole_parser;
    Frame_Stream_Reader whole(whole_parser);
    Check_Same(whole.FS_Feed(line), expected, "the whole line gives other frames");
    FUZZ_CHECK(whole.FS_Buffered() < Frame_Size, "the reader holds a whole frame's bytes");

    Parser byte_parser;
    Frame_Stream_Reader bytewise(byte_parser);
    QList<Parsed_Frame> frames;
    for (char byte : line) {
        frames += bytewise.FS_Feed(QByteArray(1, byte));
        FUZZ_CHECK(bytewise.FS_Buffered() < Frame_Size, "the reader holds a whole frame's bytes");
    }
    Check_Same(frames, expected, "the line byte by byte gives other frames");
}

// A write as the frames see it: the last Note_Write or Clear_Line before the
// frame arrived, and what the frames since then held.
struct Mark {
    std::uint64_t number = 0;
    int cmd = 0;
    std::optional<Parsed_Frame> first_status; // the first 16
    std::optional<Parsed_Frame> first_data;   // the first 17
    bool finished = false;                    // a record, error or version part came
    bool error = false;
};

struct Pending {
    Parsed_Frame frame;
    std::size_t mark = 0;
};

class Run {
public:
    void Feed(int count) {
        const int start = fed_;
        fed_ = count == 0 ? line_.size() : std::min(line_.size(), fed_ + count);
        const QList<Parsed_Frame> frames = reader_.FS_Feed(line_.mid(start, fed_ - start));
        FUZZ_CHECK(reader_.FS_Buffered() < Frame_Size, "the reader holds a whole frame's bytes");
        FUZZ_CHECK(reader_.FS_Buffered() <= fed_, "the reader holds more than it was given");
        for (Parsed_Frame frame : frames) {
            FUZZ_CHECK(delivered_ < expected_.size(), "a frame that is not in the line");
            const Found &found = expected_[delivered_++];
            FUZZ_CHECK(frame == found.frame, "a frame that is not the line's next frame");
            FUZZ_CHECK(found.end > start && found.end <= fed_,
                       "a frame delivered before its last byte or after the feed that ended it");
            frame.received_ns = Tick();
            pending_.push_back(Pending{frame, marks_.size() - 1});
        }
        // Every frame whose last byte has come is delivered.
        FUZZ_CHECK(delivered_ == expected_.size() || expected_[delivered_].end > fed_,
                   "a frame of the line was not delivered");
    }

    void Handle(int count) {
        for (int i = 0; i < count && !pending_.empty(); ++i) {
            const Pending next = pending_.front();
            pending_.pop_front();
            Match(next);
        }
    }

    void Note_Write(int cmd) {
        Mark mark;
        mark.number = ++writes_;
        mark.cmd = cmd;
        marks_.push_back(mark);
        matcher_.Note_Write(writes_, cmd, Tick(), 0, 0);
    }

    void Clear() {
        marks_.push_back(Mark{});
        discard_all_ = false;
        discard_before_ = Tick();
        matcher_.Clear_Line(discard_before_);
    }

    void Discard() {
        discard_all_ = true;
        matcher_.Discard_All();
    }

    // The board sends bytes; the reference scan follows the line as it grows.
    void Send(const QByteArray &bytes) {
        line_.append(bytes);
        while (scan_at_ + Frame_Size <= line_.size()) {
            const char *window = line_.constData() + scan_at_;
            if (Reference_Valid(window)) {
                expected_.push_back(Found{scan_at_ + Frame_Size, Fields(window)});
                scan_at_ += Frame_Size;
            } else {
                ++scan_at_;
            }
        }
    }

    // The rest of the line reaches the reader and every frame is matched.
    void Finish() {
        Feed(0);
        Handle(static_cast<int>(pending_.size()));
        Check_Parser(line_);
        Check_Chunkings(line_, expected_);
    }

    const QByteArray &Line() const { return line_; }

private:
    std::int64_t Tick() { return ++now_; }
    int open_surplus_ = 0;
    std::size_t matcher_mark_ = 0; // the mark that the matcher's frames now belong to

    bool Awaited_By(std::size_t index, const Parsed_Frame &frame) const {
        const Mark &mark = marks_[index];
        if (mark.cmd != Parser::CMD_PPC_WRITE || mark.finished) {
            return false;
        }
        return frame.cmd == Parser::RSP_PPC_STATUS ? !mark.first_status : !mark.first_data;
    }

    void Match(const Pending &pending) {
        const Parsed_Frame &frame = pending.frame;
        const bool discard = discard_all_ || frame.received_ns < discard_before_;
        FUZZ_CHECK(matcher_.Discards(frame.received_ns) == discard,
                   "a frame discarded or kept against the clears");
        if (discard) {
            return;
        }
        // The second frame of a surplus pair, right behind its first, is
        // told with it: it stays with the first one's write and says nothing,
        const bool ppc_frame =
            frame.cmd == Parser::RSP_PPC_STATUS || frame.cmd == Parser::RSP_PPC_DATA;
        // A 16 behind a lone 17 starts a new answer when a later write could
        // take it: the board sends 16 before 17.
        const bool new_answer_first =
            frame.cmd == Parser::RSP_PPC_STATUS && pending.mark != matcher_mark_;
        const bool completes_surplus =
            open_surplus_ != 0 && ppc_frame && frame.cmd != open_surplus_ && !new_answer_first;
        matcher_.Follow_Writes(frame);
        const std::optional<Board_Answer> answer = matcher_.Answer(frame);
        open_surplus_ = 0;
        // unless the write that frames belong to still waits for it.
        if (completes_surplus && !Awaited_By(matcher_mark_, frame)) {
            FUZZ_CHECK(!answer, "the rest of a surplus pair told again");
            return;
        }
        matcher_mark_ = pending.mark;
        if (answer && answer->kind == Board_Answer::Kind::Unexpected && ppc_frame) {
            open_surplus_ = frame.cmd;
        }

        Mark &mark = marks_[pending.mark];
        bool new_status = false;
        bool new_data = false;
        if (frame.cmd == Parser::RSP_PPC_STATUS && !mark.first_status) {
            mark.first_status = frame;
            new_status = true;
        }
        if (frame.cmd == Parser::RSP_PPC_DATA && !mark.first_data) {
            mark.first_data = frame;
            new_data = true;
        }
        const bool ppc = mark.cmd == Parser::CMD_PPC_WRITE;
        const bool version_answer = frame.cmd == Parser::RSP_VERSION_MAJOR ||
                                    frame.cmd == Parser::RSP_VERSION_FEATURE ||
                                    frame.cmd == Parser::RSP_VERSION_MINOR;
        const bool awaited = !mark.finished && ((ppc && (new_status || new_data)) ||
                                                (version_answer && mark.cmd + 1 == frame.cmd));

        if (!answer) {
            const bool known = frame.cmd == Parser::RSP_PPC_STATUS ||
                               frame.cmd == Parser::RSP_PPC_DATA || version_answer;
            const bool complete = mark.first_status && mark.first_data;
            const bool part_of_record =
                ppc && !mark.finished && (new_status || new_data) && !complete;
            const bool after_error = mark.error && new_data;
            FUZZ_CHECK(!known || part_of_record || after_error, "an answer frame vanished");
            return;
        }
        const Board_Answer &a = *answer;
        FUZZ_CHECK(a.write == mark.number, "an answer given to a write it did not follow");
        FUZZ_CHECK(a.cmd == frame.cmd && a.received_ns == frame.received_ns,
                   "an answer that does not name its frame");
        switch (a.kind) {
        case Board_Answer::Kind::Record: {
            FUZZ_CHECK(ppc && awaited, "a record for a write that was not waiting for one");
            FUZZ_CHECK(mark.first_status && mark.first_data && mark.first_status->data0 == 0,
                       "a record without this write's own 16 and 17");
            const Parsed_Frame &status = *mark.first_status;
            const Parsed_Frame &data = *mark.first_data;
            const Response_Record own{(status.data1 & 0x02) >> 1, status.data1 & 0x01, data.data0,
                                      (data.data1 & 0xE0) >> 5, data.data1 & 0x1F};
            FUZZ_CHECK(a.record == own, "a record joined from frames of another write");
            mark.finished = true;
            break;
        }
        case Board_Answer::Kind::Error:
            FUZZ_CHECK(ppc && awaited && new_status && frame.data0 != 0 && a.value == frame.data0,
                       "an error that is not this write's first 16");
            mark.finished = true;
            mark.error = true;
            break;
        case Board_Answer::Kind::Version_Part:
            FUZZ_CHECK(version_answer && awaited && a.value == frame.data0,
                       "a version part for a write that did not ask for it");
            mark.finished = true;
            break;
        case Board_Answer::Kind::Unexpected:
            FUZZ_CHECK(!awaited, "an awaited answer called unexpected");
            break;
        case Board_Answer::Kind::Port_Lost:
            FUZZ_CHECK(false, "a lost port made up from frames");
            break;
        }
    }

    QByteArray line_;
    int scan_at_ = 0;
    int fed_ = 0;
    Parser parser_;
    Frame_Stream_Reader reader_{parser_};
    std::vector<Found> expected_;
    std::size_t delivered_ = 0;

    Answer_Matcher matcher_;
    std::int64_t now_ = 0;
    std::uint64_t writes_ = 0;
    bool discard_all_ = false;
    std::int64_t discard_before_ = 0;
    std::vector<Mark> marks_{Mark{}};
    std::deque<Pending> pending_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Run run;
    Input in(data, size);
    while (!in.Done() && run.Line().size() < Max_Line) {
        switch (in.Next() % Step_Count) {
        case Raw_Byte:
            run.Send(QByteArray(1, char(in.Next())));
            break;
        case Frame:
            run.Send(Valid_Frame(in));
            break;
        case Cut_Frame: {
            const QByteArray frame = Valid_Frame(in);
            run.Send(frame.left(1 + in.Next() % (Frame_Size - 1)));
            break;
        }
        case Bad_Frame: {
            QByteArray frame = Valid_Frame(in);
            const int at = in.Next() % Frame_Size;
            frame[at] = char(frame.at(at) ^ (in.Next() | 1));
            run.Send(frame);
            break;
        }
        case Feed:
            run.Feed(in.Next() % 32);
            break;
        case Handle:
            run.Handle(1 + in.Next() % 4);
            break;
        case PPC_Write:
            run.Note_Write(Parser::CMD_PPC_WRITE);
            break;
        case Version_Write:
            run.Note_Write(Parser::CMD_VERSION_MAJOR + 2 * (in.Next() % 3));
            break;
        case Clear:
            run.Clear();
            break;
        case Discard_All:
            run.Discard();
            break;
        }
    }
    run.Finish();
    return 0;
}
