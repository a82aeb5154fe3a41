// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LaunchAtLogin.h"

#include "AtomicFile.h"
#include "ConfigStore.h"
#include "HubLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <unistd.h>

namespace {

// Seconds the desktop waits before starting the Hub, so that the tray it
// puts its icon in is there.
constexpr int kAutostartDelay = 5;

// Characters that make an Exec argument need quotes.
const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
// Characters that need a backslash inside quotes.
const QString kEscapedInQuotes = QStringLiteral("\"`$\\");

// Quotes only where needed. An empty argument, or one holding a reserved character, is wrapped in
// double quotes, with double quote, backtick, dollar and backslash escaped inside. "%" is doubled
// in every case. Example: /opt/My Hub/hub becomes "/opt/My Hub/hub", while 50% becomes 50%%
// without quotes.
QString quoteArgument(const QString& argument)
{
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || kReserved.contains(c);
    QString quoted;
    for (const QChar c : argument) {
        if (needsQuotes && kEscapedInQuotes.contains(c))
            quoted += QLatin1Char('\\');
        quoted += c == QLatin1Char('%') ? QStringLiteral("%%") : QString(c);
    }
    return needsQuotes ? QLatin1Char('"') + quoted + QLatin1Char('"') : quoted;
}

// A desktop entry string: backslash, newline, tab and carriage return escaped.
QString escapeString(const QString& value)
{
    // Runs on the joined, already quoted value, so a backslash added by quoteArgument is doubled
    // here. Example: a$b is quoted as "a\$b" and ends in the file as "a\\$b".
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Control characters other than newline, tab and carriage return have no escape in escapeString.
// Such a path makes entry() give an empty text.
bool hasUnwritableCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t')
            && c != QLatin1Char('\r'))
            return true;
    }
    return false;
}

// Always returns false, so callers can write ok || fail(...) and return the result in one
// expression.
bool fail(const char* what, const QString& reason)
{
    qCWarning(hubLog).noquote() << QStringLiteral("[LaunchAtLogin] failed to %1: %2").arg(QLatin1String(what), reason);
    return false;
}

bool registerEntry(const QString& program)
{
    // An empty text is entry()'s refusal of the path. It is reported, and no file is written.
    const QByteArray text = LaunchAtLogin::entry(program);
    if (text.isEmpty())
        return fail("register", QStringLiteral("the program's path holds a control character: ") + program);
    const AtomicFile::Result written = AtomicFile::write(LaunchAtLogin::entryPath(), text, 0644);
    return written.ok() || fail("register", written.error);
}

bool unregisterEntry()
{
    const QString path = LaunchAtLogin::entryPath();
    // A missing entry (ENOENT) counts as already removed. Any other error is logged with its text.
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return true;
    // errno is saved at once, before another call can change it.
    const int error = errno;
    return error == ENOENT || fail("unregister", QStringLiteral("cannot remove %1: %2").arg(path, qt_error_string(error)));
}

} // namespace

bool LaunchAtLogin::set(bool enabled)
{
    return set(enabled, QCoreApplication::applicationFilePath());
}

bool LaunchAtLogin::set(bool enabled, const QString& program)
{
    return enabled ? registerEntry(program) : unregisterEntry();
}

bool LaunchAtLogin::apply(ConfigStore& config, bool enabled)
{
    // The configuration changes only after the entry was written or removed, so a failure leaves
    // both as they were.
    if (!set(enabled))
        return false;
    config.setLaunchAtLogin(enabled);
    config.save();
    return true;
}

bool LaunchAtLogin::followProgram(bool enabled, const QString& program)
{
    // A disabled setting never creates an entry.
    if (!enabled)
        return false;
    QFile file(entryPath());
    // An entry that cannot be opened is taken as removed, and it stays that way.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Built by the same execValue() that entry() uses, so an unchanged path matches byte for byte.
    const QByteArray wanted = "Exec=" + execValue({program, QStringLiteral("--login")}).toUtf8();
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Only the first Exec line decides. If it is equal, there is nothing to do and the result
        // is false. If it differs, the entry is rewritten, and the result tells whether that
        // worked.
        if (line.startsWith("Exec="))
            return line != wanted && registerEntry(program);
    }
    // An entry that has no Exec line at all is rewritten.
    return registerEntry(program);
}

QString LaunchAtLogin::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/pelorin-hub.desktop");
}

QByteArray LaunchAtLogin::entry(const QString& program)
{
    if (hasUnwritableCharacter(program))
        return {};
    // The Exec value runs the program with --login. The delay and tray keys only matter to
    // desktops that read them.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Pelorin Hub\n"
                                        "Exec=%1\n"
                                        "Icon=pelorin-hub\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-Delay=%2\n"
                                        "X-KDE-autostart-after=panel\n"
                                        "X-LXQt-Need-Tray=true\n")
                             .arg(execValue({program, QStringLiteral("--login")}), QString::number(kAutostartDelay));
    return text.toUtf8();
}

QString LaunchAtLogin::execValue(const QStringList& arguments)
{
    QStringList quoted;
    for (const QString& argument : arguments)
        quoted << quoteArgument(argument);
    return escapeString(quoted.join(QLatin1Char(' ')));
}
