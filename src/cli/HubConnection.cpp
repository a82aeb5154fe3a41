// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubConnection.h"

#include "CommandOutput.h"
#include "Interrupt.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int connectWaitMs = 2000;
// How often the wait looks at Ctrl-C.
constexpr int readSliceMs = 200;

// Passes one answer line on; its exit status when it is the last.
std::optional<int> answer(const QByteArray& line, CommandOutput& output)
{
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    if (object.contains("exit"_L1))
        return object["exit"_L1].toInt(1);
    if (object.contains("out"_L1))
        output.out(object["out"_L1].toString());
    else if (object.contains("err"_L1))
        output.err(object["err"_L1].toString());
    return std::nullopt;
}

} // namespace

namespace HubConnection {

std::optional<int> run(const QString& socketPath, const CommandProtocol::Request& request, CommandOutput& output)
{
    if (socketPath.isEmpty())
        return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(connectWaitMs))
        return std::nullopt;
    socket.write(CommandProtocol::requestLine(request));
    while (true) {
        while (socket.canReadLine()) {
            if (const std::optional<int> status = answer(socket.readLine().trimmed(), output))
                return status;
        }
        if (output.gone()) {
            socket.abort();
            return Interrupt::exitStatus;
        }
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
            return 1;
        socket.waitForReadyRead(readSliceMs);
    }
}

} // namespace HubConnection
