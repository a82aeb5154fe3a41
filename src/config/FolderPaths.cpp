// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FolderPaths.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <pwd.h>
#include <system_error>

namespace {

// The home folder of `user`, or nothing when there is no such user.
QString homeOf(const QString& user)
{
    // A bare "~" names no user, so it expands to the current user's home.
    if (user.isEmpty())
        return QDir::homePath();
    // An unknown user, or a record without a home directory, gives an empty string, which
    // expandTilde takes as "leave the path as typed".
    const struct passwd* entry = ::getpwnam(QFile::encodeName(user).constData());
    return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
}

QString expandTilde(const QString& path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    // The user name runs from after "~" to the first "/", or to the end. For example "~ann/Photos"
    // gives slash 4, user "ann" and rest "/Photos", while "~" gives user "" and rest "".
    qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0)
        slash = path.size();
    const QString home = homeOf(path.mid(1, slash - 1));
    // An unknown "~someone" is kept as it is, so the normalised result stays relative and callers
    // can refuse it as not a whole path.
    return home.isEmpty() ? path : home + path.mid(slash);
}

QString comparable(const QString& path)
{
    // Lower-casing after normalising makes every comparison in this namespace ignore letter case.
    return FolderPaths::normalize(path).toLower();
}

} // namespace

namespace FolderPaths {

QString normalize(const QString& path)
{
    QString result = QDir::cleanPath(expandTilde(path.trimmed()));
    // The size test keeps the root "/" from being chopped to an empty string.
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

QString folderName(const QString& name)
{
    static const QString refused = QStringLiteral("\"<>|:*?\\/");
    QString result = name;
    for (QChar& c : result) {
        // Refused characters are replaced, not removed, so words stay apart: "Ann/Bo" becomes "Ann
        // Bo".
        if (refused.contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    result = result.trimmed();
    // Trailing dots are removed after trimming: "Ann..." gives "Ann".
    while (result.endsWith(QLatin1Char('.')))
        result.chop(1);
    return result.isEmpty() ? QStringLiteral("Pelorin") : result;
}

bool same(const QString& a, const QString& b)
{
    return comparable(a) == comparable(b);
}

bool isInside(const QString& path, const QString& parent)
{
    // The "/" added to both paths makes the prefix test stop at a component boundary. So "/a/bc"
    // is not inside "/a/b", because "/a/bc/" does not start with "/a/b/". The strict size test
    // rules out a path being inside itself. Parent "/" becomes "//", which no normalised path
    // starts with.
    const QString inner = comparable(path) + QLatin1Char('/');
    const QString outer = comparable(parent) + QLatin1Char('/');
    return outer.size() < inner.size() && inner.startsWith(outer);
}

QString join(const QString& parent, const QString& name)
{
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    // "/a" has its only slash at 0, so its parent is the root rather than "".
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponent(const QString& path)
{
    // With no "/" at all, lastIndexOf gives -1 and mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<QString> make(const QString& path)
{
    std::error_code error;
    // The error_code overload reports failure instead of throwing. A folder that is already there
    // is not an error.
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (!error)
        return std::nullopt;
    // The system's message is joined to the path, so the caller can show it as it is.
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(error.message().c_str());
}

} // namespace FolderPaths
