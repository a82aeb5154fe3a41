#include "CommandMain.h"

#include "ActivationChannel.h"
#include "CommandOutput.h"
#include "CommandRunner.h"
#include "CommandUsage.h"
#include "ConfigStore.h"
#include "HubConnection.h"
#include "HubLog.h"
#include "InstanceLock.h"
#include "Interrupt.h"
#include "Loc.h"
#include "LocalContext.h"
#include "SetupQuestions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <memory>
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

// Runs commands where the one writer is: here with the lock, or in the Hub.
class Route {
public:
    Route()
        : m_lock(QFileInfo(ConfigStore::configFileURL()).path() + u"/hub.lock"_s)
        , m_output(terminal())
    {
        if (m_lock.acquire(QCoreApplication::applicationFilePath(), int(::getpid())))
            m_local = std::make_unique<LocalContext>();
    }

    int run(const QStringList& words)
    {
        // From here on Ctrl-C ends a wait and what it started; during the
        // setup questions it ends the process, before anything was made.
        Interrupt::install();
        if (m_local)
            return QCoro::waitFor(CommandRunner::run(words, m_local->context(), m_output));
        if (const std::optional<int> status
            = HubConnection::run(ActivationChannel::defaultSocketPath(), {words, m_output.colour}, m_output))
            return *status;
        // The lock is held but nobody answers: another command runs.
        m_output.err(Loc::t(u"Pelorin Hub is already open"_s));
        m_output.err(Loc::t(u"Another copy is running. Use that one, or quit it from its tray icon and open this "
                            u"one again."_s));
        return 1;
    }

    int setup()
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

private:
    InstanceLock m_lock;
    CommandOutput m_output;
    std::unique_ptr<LocalContext> m_local;
};

} // namespace

namespace CommandMain {

bool wanted(const QString& firstArgument)
{
    return CommandRunner::isCommand(firstArgument) || firstArgument == u"--help"_s || firstArgument == u"-h"_s;
}

int run(int argc, char* argv[])
{
    HubLog::install(HubLog::Echo::journalOnly);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"pelorin-hub"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(CommandUsage::lines().join(u'\n'));
    parser.addHelpOption();
    parser.addOption(QCommandLineOption(u"json"_s));
    parser.addPositionalArgument(u"command"_s, QString(), u"<command> [arguments]"_s);
    parser.process(app);
    QStringList words = parser.positionalArguments();
    if (parser.isSet(u"json"_s))
        words << u"--json"_s;

    Route route;
    if (words == QStringList{u"setup"_s})
        return route.setup();
    return route.run(words);
}

} // namespace CommandMain
