// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CommandRoute.h"

#include "ActivationChannel.h"
#include "CommandRunner.h"
#include "ConfigStore.h"
#include "HubConnection.h"
#include "Interrupt.h"
#include "Loc.h"
#include "LocalContext.h"
#include "ProfilesStore.h"
#include "SetupQuestions.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void print(std::FILE* stream, const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stream);
    std::fflush(stream);
}

CommandOutput terminal()
{
    CommandOutput output;
    output.out = [](const QString& line) { print(stdout, line); };
    output.err = [](const QString& line) { print(stderr, line); };
    output.gone = [] { return Interrupt::requested(); };
    output.colour = ::isatty(STDOUT_FILENO) && qEnvironmentVariableIsEmpty("NO_COLOR");
    return output;
}

} // namespace

CommandRoute::CommandRoute()
    : m_lock(QFileInfo(ConfigStore::configFileURL()).path() + u"/hub.lock"_s)
    , m_output(terminal())
{
    if (m_lock.acquire(QCoreApplication::applicationFilePath(), int(::getpid()), InstanceLock::Role::command))
        m_local = std::make_unique<LocalContext>();
}

CommandRoute::~CommandRoute() = default;

int CommandRoute::run(const QStringList& words)
{
    // From here on Ctrl-C ends a wait and what it started; during the
    // setup questions it ends the process, before anything was made.
    Interrupt::install();
    if (m_local) {
        const int status = QCoro::waitFor(CommandRunner::run(words, m_local->context(), m_output));
        m_local->settle();
        return status;
    }
    if (const std::optional<int> status
        = HubConnection::run(ActivationChannel::defaultSocketPath(), {words, m_output.colour}, m_output))
        return *status;
    // The lock is held but nobody answers: another command runs.
    m_output.err(Loc::t(u"Pelorin Hub is already open"_s));
    m_output.err(Loc::t(u"Another copy is running. Use that one, or quit it from its tray icon and open this "
                        u"one again."_s));
    return 1;
}

int CommandRoute::setup()
{
    ProfilesStore store(ConfigStore::shared());
    const std::optional<SetupQuestions::Answers> answers
        = SetupQuestions::ask(stdin, stdout, [&store](const QString& name) { return store.suggestedFolder(name); });
    if (!answers)
        return 1;
    if (const int status = run({u"setup"_s, answers->name, answers->folder}))
        return status;
    return run({u"pair"_s, answers->name});
}
