// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LoopbackExchange.h"

#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

LoopbackExchange::LoopbackExchange(QTcpSocket* socket, QByteArray request, bool bodyless,
                                   std::chrono::milliseconds limit)
    : m_socket(socket ? socket : new QTcpSocket)
    , m_reused(socket != nullptr)
    , m_request(std::move(request))
    , m_answer(bodyless)
{
    m_socket->setParent(this);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(limit);
    // m_quiet is restarted on start, on each write and on each read, so `limit` bounds a silence,
    // not the length of the whole exchange.
    connect(&m_quiet, &QTimer::timeout, this, [this] { end(u"no answer in time"_s); });
    connect(m_socket, &QTcpSocket::readyRead, this, &LoopbackExchange::readAnswer);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { m_quiet.start(); });
    connect(m_socket, &QTcpSocket::disconnected, this, &LoopbackExchange::connectionEnded);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A remote close is handled like a disconnect, so an answer whose end is marked by the
        // close can still complete. Other errors end the exchange with the socket's message.
        if (error == QAbstractSocket::RemoteHostClosedError)
            connectionEnded();
        else
            end(m_socket->errorString());
    });
}

void LoopbackExchange::start(const QHostAddress& host, quint16 port)
{
    m_quiet.start();
    if (m_reused) {
        send();
        return;
    }
    // Only a new socket connects; send then runs once the connection is made.
    connect(m_socket, &QTcpSocket::connected, this, &LoopbackExchange::send);
    m_socket->connectToHost(host, port);
}

void LoopbackExchange::send()
{
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A write that queues fewer bytes than the request ends the exchange as failed.
    if (m_socket->write(m_request) != m_request.size())
        end(m_socket->errorString());
}

void LoopbackExchange::readAnswer()
{
    // Once ended, later bytes are ignored so the result cannot change.
    if (m_finished)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    // Set on the first byte received. LoopbackHttp uses it to decide whether a failed request on a
    // reused connection may be retried.
    m_heard = true;
    m_quiet.start();
    switch (m_answer.feed(bytes)) {
    case HttpAnswerParser::Progress::needMore:
        return;
    case HttpAnswerParser::Progress::done:
        end();
        return;
    case HttpAnswerParser::Progress::failed:
        end(m_answer.error());
        return;
    }
}

void LoopbackExchange::connectionEnded()
{
    if (m_finished)
        return;
    readAnswer(); // what arrived with the end
    if (m_finished)
        return;
    // After the last bytes are read, finish lets the parser accept an answer that was ended by the
    // close itself; anything else ends with the parser's error.
    if (m_answer.finish() == HttpAnswerParser::Progress::done)
        end();
    else
        end(m_answer.error());
}

void LoopbackExchange::end(const QString& error)
{
    // Only the first end counts, so `finished` is emitted once; an empty error means the answer
    // was read whole.
    if (m_finished)
        return;
    m_finished = true;
    m_error = error;
    m_quiet.stop();
    // From the event loop: whoever waits may delete this at once, which it
    // must not do inside one of the socket's signals.
    QMetaObject::invokeMethod(this, &LoopbackExchange::finished, Qt::QueuedConnection);
}

QTcpSocket* LoopbackExchange::takeKeptSocket()
{
    // The socket is handed out only after a successful, keep-alive answer on a still-connected
    // socket with no extra bytes waiting. Otherwise it stays a child of the exchange and goes with
    // it.
    if (!m_finished || !m_error.isEmpty() || !m_answer.keepsConnection()
        || m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesAvailable() > 0)
        return nullptr;
    disconnect(m_socket, nullptr, this, nullptr);
    QTcpSocket* socket = std::exchange(m_socket, nullptr);
    socket->setParent(nullptr);
    return socket;
}
