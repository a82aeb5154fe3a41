// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LoopbackHttp.h"

#include "LoopbackConnections.h"
#include "LoopbackExchange.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

LoopbackAnswer failure(const QString& why)
{
    // Status 0 marks a request that got no answer; `why` says why.
    return LoopbackAnswer{.status = 0, .body = {}, .error = why};
}

// Printable ASCII without spaces: nothing that could end the request line.
bool isTarget(const QByteArray& target)
{
    // Must start with '/'. Spaces and control characters are rejected, so the target cannot end
    // the request line or add lines.
    if (!target.startsWith('/'))
        return false;
    for (char c : target)
        if (c <= ' ' || c >= 0x7f)
            return false;
    return true;
}

bool isFieldValue(const QByteArray& value)
{
    // CR, LF and NUL are rejected, so no value can end its header line or start a new header.
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

QByteArray requestBytes(const LoopbackRequest& request, const QHostAddress& host)
{
    const QByteArray hostName = host.protocol() == QAbstractSocket::IPv6Protocol
        ? '[' + host.toString().toLatin1() + ']'
        : host.toString().toLatin1();
    QByteArray bytes = request.method + ' ' + request.target + " HTTP/1.1\r\nHost: " + hostName + ':'
        + QByteArray::number(request.port) + "\r\n";
    if (!request.authorization.isEmpty())
        bytes += "Authorization: " + request.authorization + "\r\n";
    if (!request.contentType.isEmpty())
        bytes += "Content-Type: " + request.contentType + "\r\n";
    // A body always gets a length. POST, PATCH and PUT get one even when empty, which sends
    // "Content-Length: 0".
    if (!request.body.isEmpty() || request.method == "POST" || request.method == "PATCH"
        || request.method == "PUT")
        bytes += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    bytes += "\r\n";
    bytes += request.body;
    return bytes;
}

// What one request needs once it is formed.
struct Prepared {
    QHostAddress host;
    quint16 port = 0;
    QByteArray bytes;
    bool bodyless = false;
    bool repeatable = false;
    std::chrono::milliseconds limit{};
    LoopbackLane lane = LoopbackLane::shared;
};

// One try of `prepared` on a kept connection (the first) or a new one; the
// exchange belongs to `context` and ends with it.
void attempt(std::shared_ptr<const Prepared> prepared, QObject* context, bool firstTry,
             std::function<void(LoopbackAnswer)> done)
{
    LoopbackConnections& connections = LoopbackConnections::shared();
    // Only the first try takes a kept connection; the retry always opens a new one, so a request
    // is tried at most twice.
    QTcpSocket* kept = firstTry ? connections.take(prepared->host, prepared->port, prepared->lane) : nullptr;
    auto* exchange = new LoopbackExchange(kept, prepared->bytes, prepared->bodyless, prepared->limit);
    // Parented to `context`, so the exchange, and the `done` it holds, go away if the context is
    // deleted first.
    exchange->setParent(context);
    QObject::connect(exchange, &LoopbackExchange::finished, exchange,
                     [exchange, prepared, context, done = std::move(done)]() mutable {
                         // deleteLater, because this runs inside the exchange's own signal.
                         exchange->deleteLater();
                         const HttpAnswerParser& answer = exchange->answer();
                         // Success means a complete answer of any status; judging the status is
                         // left to the caller.
                         if (exchange->error().isEmpty() && answer.progress() == HttpAnswerParser::Progress::done) {
                             if (QTcpSocket* socket = exchange->takeKeptSocket())
                                 LoopbackConnections::shared().give(socket, prepared->lane);
                             done(LoopbackAnswer{.status = answer.status(), .body = answer.body(), .error = {}});
                             return;
                         }
                         // A kept connection the service closed as this request
                         // left: once more on a new one, for a request that may
                         // be repeated.
                         if (exchange->reusedConnection() && !exchange->heardAnything() && prepared->repeatable) {
                             // Only GET is repeatable.
                             attempt(prepared, context, false, std::move(done));
                             return;
                         }
                         done(failure(exchange->error()));
                     });
    exchange->start(prepared->host, prepared->port);
}

// Holds the answer of the waiting coroutine.
class AnswerBox : public QObject {
    Q_OBJECT

public:
    void put(LoopbackAnswer given)
    {
        answer = std::move(given);
        Q_EMIT filled();
    }
    std::optional<LoopbackAnswer> answer;

Q_SIGNALS:
    void filled();
};

} // namespace

namespace LoopbackHttp {

void send(LoopbackRequest request, QObject* context, std::function<void(LoopbackAnswer)> done)
{
    QHostAddress host;
    // The host must be a literal IP address, since no name lookup is made; ports outside 1..65535
    // fail here too.
    if (!host.setAddress(request.host) || request.port < 1 || request.port > 65535) {
        done(failure(u"the address does not parse"_s));
        return;
    }
    // A failure here also calls `done` before send returns.
    if (!isTarget(request.target) || request.method.isEmpty()
        || !isFieldValue(request.method + request.authorization + request.contentType)) {
        done(failure(u"the request does not form"_s));
        return;
    }
    // Shared so that a retry reuses the same formed bytes and settings.
    auto prepared = std::make_shared<Prepared>(Prepared{.host = host, .port = quint16(request.port),
                                                        .bytes = requestBytes(request, host),
                                                        .bodyless = request.method == "HEAD",
                                                        .repeatable = request.method == "GET",
                                                        .limit = request.limit,
                                                        .lane = request.lane});
    attempt(std::move(prepared), context, true, std::move(done));
}

QCoro::Task<LoopbackAnswer> send(LoopbackRequest request)
{
    AnswerBox box;
    // The box lives in the coroutine frame. The QPointer keeps a late callback from writing into
    // it after that frame is gone, and the shared connections object serves as the exchanges'
    // context.
    send(std::move(request), &LoopbackConnections::shared(), [box = QPointer(&box)](LoopbackAnswer answer) {
        if (box)
            box->put(std::move(answer));
    });
    // `done` may already have run synchronously, for a request that failed to form. Waiting on
    // `filled` then would wait for a signal that was already emitted.
    if (!box.answer)
        co_await qCoro(&box, &AnswerBox::filled);
    co_return std::move(*box.answer);
}

} // namespace LoopbackHttp

#include "LoopbackHttp.moc"
