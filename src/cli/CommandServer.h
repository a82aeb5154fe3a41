// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "CommandContext.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

class QLocalSocket;

// The running Hub's side of the command line: runs a command that came over
// the Hub's local socket on the Hub's own stores and model, so there is one
// writer, and streams the command's lines back. A client that hangs up ends
// a long command (a wait for a phone). Main thread.
class CommandServer : public QObject {
    Q_OBJECT
public:
    explicit CommandServer(CommandContext context, QObject* parent = nullptr);

    // Answers one request on `socket` and disconnects it when done; a
    // request that does not read as one is refused at once.
    void serve(QLocalSocket* socket, const QByteArray& request);

private:
    static QCoro::Task<> run(CommandContext context, QPointer<QLocalSocket> socket, QStringList arguments,
                             bool colour);

    CommandContext m_context;
};
