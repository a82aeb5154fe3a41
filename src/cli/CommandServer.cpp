// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CommandServer.h"

#include "CommandOutput.h"
#include "CommandProtocol.h"
#include "CommandRunner.h"
#include "HubLog.h"

#include <QLocalSocket>

namespace {

// The command's words: names and folders stay out of the log.
QString commandWords(const QStringList& arguments)
{
    const QString command = arguments.value(0);
    const bool hasAction = command == QLatin1String("profile") || command == QLatin1String("phone");
    return arguments.mid(0, hasAction ? 2 : 1).join(u' ');
}

} // namespace

CommandServer::CommandServer(CommandContext context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
}

void CommandServer::serve(QLocalSocket* socket, const QByteArray& request)
{
    const std::optional<CommandProtocol::Request> parsed = CommandProtocol::parseRequest(request);
    if (!parsed) {
        qCWarning(hubLog).noquote() << "[Hub] refused a command request that doesn't read as one";
        socket->abort();
        return;
    }
    qCInfo(hubLog).noquote() << "[Hub] command from the terminal: " + commandWords(parsed->arguments);
    run(m_context, QPointer(socket), parsed->arguments, parsed->colour);
}

QCoro::Task<> CommandServer::run(CommandContext context, QPointer<QLocalSocket> socket, QStringList arguments,
                                 bool colour)
{
    CommandOutput output;
    output.out = [socket](const QString& line) {
        if (socket)
            socket->write(CommandProtocol::outLine(line));
    };
    output.err = [socket](const QString& line) {
        if (socket)
            socket->write(CommandProtocol::errLine(line));
    };
    output.gone = [socket] { return !socket || socket->state() != QLocalSocket::ConnectedState; };
    output.colour = colour;
    QCoro::Task<int> command = CommandRunner::run(arguments, context, output);
    const int status = co_await command;
    if (!socket)
        co_return;
    socket->write(CommandProtocol::exitLine(status));
    socket->disconnectFromServer();
}
