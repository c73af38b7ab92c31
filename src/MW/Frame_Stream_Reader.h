#pragma once

// Cuts command frames out of the received byte stream. Chunks arrive in
// tens, or shorter once the line has gone quiet, so one lost or extra byte
// would shift every later chunk; this reader finds the frames again, and
// FS_Buffered() tells how much of a frame's start it holds.
// An aligned stream gives exactly the frames that checking each chunk on its
// own would give.

#include "Common/Link_Types.h"
#include "MW/Frame_Protocol_Parser.h"

#include <QByteArray>
#include <QList>

class Frame_Stream_Reader {
public:
    explicit Frame_Stream_Reader(Frame_Protocol_Parser &parser)
        : parser_(parser) {}

    // Appends bytes and returns every frame that now passes the marker and CRC
    // checks, oldest first. Bytes that cannot start a frame are dropped silently.
    QList<Parsed_Frame> FS_Feed(const QByteArray &bytes);
    int FS_Buffered() const { return buffer_.size(); }

private:
    // Bytes before the next place where a frame could start.
    int FS_Skip_Length() const;

    Frame_Protocol_Parser &parser_;
    QByteArray buffer_;
};
