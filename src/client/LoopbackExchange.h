// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "HttpAnswerParser.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <chrono>

class QTcpSocket;

// One request and its answer on one connection: connects when the socket is
// new, writes the request, reads the answer, and says `finished` once,
// whether the answer came, the connection failed, or no byte moved for the
// limit. Owns its socket until it gives it back.
class LoopbackExchange : public QObject {
    Q_OBJECT

public:
    // `socket`: a kept connection, or nullptr for a new one.
    LoopbackExchange(QTcpSocket* socket, QByteArray request, bool bodyless, std::chrono::milliseconds limit);

    void start(const QHostAddress& host, quint16 port);
    bool reusedConnection() const { return m_reused; }
    // Some byte of an answer arrived.
    bool heardAnything() const { return m_heard; }
    const HttpAnswerParser& answer() const { return m_answer; }
    // Why there is no answer, when there is none.
    const QString& error() const { return m_error; }
    // The socket, when its answer was read whole and it may carry another
    // request; the caller owns it then.
    QTcpSocket* takeKeptSocket();

Q_SIGNALS:
    void finished();

private:
    void send();
    void readAnswer();
    void connectionEnded();
    void end(const QString& error = {});

    QTcpSocket* m_socket;
    bool m_reused;
    QByteArray m_request;
    HttpAnswerParser m_answer;
    QTimer m_quiet;
    bool m_heard = false;
    bool m_finished = false;
    QString m_error;
};
