/*
 * Resolves a picture's relative path in the working folder, the program's folder, the installed
 * share folder and the compiled-in resources, in that order. Style sheets get their url(...)
 * entries rewritten the same way. The resources are registered on the first call to Find, and each
 * hit or miss is logged.
 */
#include "APP/GUI_Lib/Picture_Finder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QRegularExpression>

// Outside any namespace, as Qt's resource initialiser requires.
static void Register_Compiled_Pictures() {
    Q_INIT_RESOURCE(gui_images);
}

namespace {
Q_LOGGING_CATEGORY(pictures, "kolvane.pictures", QtWarningMsg)

bool Readable_Picture(const QString &path) {
    return QFileInfo(path).isFile() && QImageReader(path).canRead();
}
} // namespace

QStringList Picture_Finder::Folders() {
    const QString program = QCoreApplication::applicationDirPath();
    return {program, QDir::cleanPath(program + QStringLiteral("/../share/kolvane-ppc-control")),
            QStringLiteral(":")};
}

QString Picture_Finder::Find(const QString &relative) {
    // The function-local static runs the registration once, on the first call, before the ":"
    // folder can be tried.
    static const bool registered = (Register_Compiled_Pictures(), true);
    Q_UNUSED(registered);
    if (relative.isEmpty() || relative.startsWith(QLatin1Char(':')) ||
        QDir::isAbsolutePath(relative)) {
        return relative;
    }
    if (Readable_Picture(relative)) {
        qCDebug(pictures).noquote() << relative << "from the working folder";
        return relative;
    }
    // Example: "GUI_Images/x.png" is tried under the program folder, then under
    // ../share/kolvane-ppc-control, then as ":/GUI_Images/x.png".
    for (const QString &folder : Folders()) {
        const QString path = folder + QLatin1Char('/') + relative;
        if (Readable_Picture(path)) {
            qCDebug(pictures).noquote() << relative << "from" << path;
            return path;
        }
    }
    // A miss gives the caller its own name back.
    qCWarning(pictures).noquote() << relative << "not found";
    return relative;
}

QString Picture_Finder::Style(const QString &style) {
    static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    QString result;
    int done = 0;
    auto matches = url.globalMatch(style);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Copies the text up to the captured path, then the found path. In "image: url(a.png);"
        // only "a.png" changes, and "url(" and ");" stay.
        result += style.mid(done, match.capturedStart(1) - done);
        result += Find(match.captured(1).trimmed());
        done = match.capturedEnd(1);
    }
    return result + style.mid(done);
}
