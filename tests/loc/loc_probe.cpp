// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// Reports, one "name=value" line each, what Loc resolves in a fresh process
// whose environment the caller set. With "choose <value>", chooses before
// anything else asks for the language and reports how often it changed.

#include "Loc.h"
#include "LocNotifier.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int changes = 0;
    QObject::connect(Loc::notifier(), &LocNotifier::changed, [&changes] { ++changes; });

    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"choose")
        Loc::choose(args[2]);

    QTextStream out(stdout);
    out << "current=" << Loc::current() << '\n'
        << "setting=" << Loc::setting() << '\n'
        << "cancel=" << Loc::t(QStringLiteral("Cancel")) << '\n'
        << "locale=" << Loc::locale().name() << '\n'
        << "changes=" << changes << '\n'
        << "preferred=" << Loc::preferredLanguages().join(u',') << '\n';
    return 0;
}
