// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CommandRunner.h"

#include "CommandOutput.h"
#include "CommandUsage.h"
#include "PairCommand.h"
#include "ProfileCommands.h"
#include "SetupCommand.h"
#include "StatusCommand.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

using Command = QCoro::Task<int> (*)(QStringList, CommandContext&, CommandOutput&);

struct Entry {
    QString command;
    QString action; // empty: the command takes no action word
    Command run;
};

const QList<Entry>& entries()
{
    static const QList<Entry> list{
        {u"status"_s, {}, &StatusCommand::run},
        {u"pair"_s, {}, &PairCommand::run},
        {u"setup"_s, {}, &SetupCommand::run},
        {u"profile"_s, u"list"_s, &ProfileListCommand::run},
        {u"profile"_s, u"add"_s, &ProfileAddCommand::run},
        {u"profile"_s, u"rename"_s, &ProfileRenameCommand::run},
        {u"profile"_s, u"remove"_s, &ProfileRemoveCommand::run},
        {u"phone"_s, u"rename"_s, &PhoneRenameCommand::run},
        {u"phone"_s, u"remove"_s, &PhoneRemoveCommand::run},
    };
    return list;
}

} // namespace

namespace CommandRunner {

bool isCommand(const QString& word)
{
    return std::any_of(entries().cbegin(), entries().cend(), [&](const Entry& entry) { return entry.command == word; });
}

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    for (const Entry& entry : entries()) {
        if (arguments.value(0) != entry.command || (!entry.action.isEmpty() && arguments.value(1) != entry.action))
            continue;
        QCoro::Task<int> command = entry.run(arguments.mid(entry.action.isEmpty() ? 1 : 2), context, output);
        const int status = co_await command;
        co_return status;
    }
    for (const QString& line : CommandUsage::lines())
        output.err(line);
    co_return 2;
}

} // namespace CommandRunner
