// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CommandMain.h"

#include "CommandRoute.h"
#include "CommandRunner.h"
#include "CommandUsage.h"
#include "HubLog.h"
#include "HubVersion.h"

#include <QCommandLineParser>
#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace CommandMain {

bool wanted(const QString& firstArgument)
{
    return CommandRunner::isCommand(firstArgument) || firstArgument == u"--help"_s || firstArgument == u"-h"_s
        || firstArgument == u"--version"_s || firstArgument == u"-v"_s;
}

int run(int argc, char* argv[])
{
    HubLog::install(HubLog::Echo::journalOnly);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"pelorin-hub"_s);
    QCoreApplication::setApplicationVersion(HubVersion::text());

    QCommandLineParser parser;
    parser.setApplicationDescription(CommandUsage::lines().join(u'\n'));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(u"json"_s));
    parser.addPositionalArgument(u"command"_s, QString(), u"<command> [arguments]"_s);
    parser.process(app);
    QStringList words = parser.positionalArguments();
    if (parser.isSet(u"json"_s))
        words << u"--json"_s;

    CommandRoute route;
    if (words == QStringList{u"setup"_s})
        return route.setup();
    return route.run(words);
}

} // namespace CommandMain
