// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SetupQuestions.h"

#include "Loc.h"

#include <pwd.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString question(std::FILE* in, std::FILE* out, const QString& label, const QString& fallback)
{
    // The default shows in brackets only when there is one: label "Folder" with default "/x" gives
    // "Folder [/x]: ".
    const QString prompt = fallback.isEmpty() ? label + u": "_s : label + u" ["_s + fallback + u"]: "_s;
    std::fputs(prompt.toUtf8().constData(), out);
    // Flushed so the prompt appears before fgets blocks for input.
    std::fflush(out);
    QByteArray line;
    char buffer[1024];
    // Reads 1024-byte chunks until one ends the line, so a longer answer is joined; end of input
    // with nothing read leaves the line empty, which takes the default.
    while (std::fgets(buffer, sizeof buffer, in)) {
        line += buffer;
        if (line.endsWith('\n'))
            break;
    }
    const QString answer = QString::fromUtf8(line).trimmed();
    return answer.isEmpty() ? fallback : answer;
}

} // namespace

namespace SetupQuestions {

QString defaultName()
{
    // With no account entry the default is empty, so ask returns nothing unless a name is typed.
    const passwd* account = ::getpwuid(::getuid());
    if (!account)
        return QString();
    // The first comma field of the account's full name, then its first word: "First Last,Room 1"
    // gives "First".
    const QString full = QString::fromLocal8Bit(account->pw_gecos).section(u',', 0, 0).trimmed();
    if (!full.isEmpty())
        return full.section(u' ', 0, 0);
    QString login = QString::fromLocal8Bit(account->pw_name);
    // Only the first letter is raised: "jo" gives "Jo".
    if (!login.isEmpty())
        login[0] = login[0].toUpper();
    return login;
}

std::optional<Answers> ask(std::FILE* in, std::FILE* out, const std::function<QString(const QString&)>& folderFor)
{
    const QString name = question(in, out, Loc::t(u"Name this profile"_s), defaultName());
    // Nothing only when both the answer and the default are empty.
    if (name.isEmpty())
        return std::nullopt;
    // The folder default comes from the name as answered; an empty folder is returned as it is.
    const QString folder = question(in, out, Loc::t(u"Folder"_s), folderFor(name));
    return Answers{name, folder};
}

} // namespace SetupQuestions
