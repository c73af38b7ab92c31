/*
 * Hands the caller's bytes to Run_In_Background, whose task replaces the file at path through
 * Whole_File and passes the failure text, empty on success, to done.
 */
#include "Evaluation/File_Export.h"

#include "Evaluation/Background_Task.h"
#include "Evaluation/Whole_File.h"

void File_Export::Write(QObject *context, const QString &path, QByteArray bytes, Done done) {
    Run_In_Background<QString>(
        context, QStringLiteral("export"),
        [path, bytes = std::move(bytes)] {
            QString failure;
            Whole_File::Replace_File_Only(path, bytes, &failure);
            return failure;
        },
        std::move(done));
}
