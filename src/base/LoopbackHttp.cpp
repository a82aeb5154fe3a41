/*
 * Sends one HTTP/1.1 request to a numeric address and returns its status and body, or an error
 * text inside a status-0 answer. send() first checks the address, port, target and header values,
 * builds the request bytes once, then runs a LoopbackExchange over a socket taken from the shared
 * LoopbackConnections pool or over a new one. An exchange that ends without error and with a fully
 * read answer gives its socket back to the pool. A GET that fails on a reused socket before
 * hearing anything is sent again, this time on a fresh connection.
 */
#include "LoopbackHttp.h"

#include "LoopbackConnections.h"
#include "LoopbackExchange.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

LoopbackAnswer failure(const QString& why)
{
    // Status 0 marks a failure; the body stays empty.
    return LoopbackAnswer{.status = 0, .body = {}, .error = why};
}

// Printable ASCII without spaces: nothing that could end the request line.
bool isTarget(const QByteArray& target)
{
    // The target must start with "/". Where char is signed, bytes from 0x80 up are negative, so
    // the `<= ' '` test rejects them along with controls and the space.
    if (!target.startsWith('/'))
        return false;
    for (char c : target)
        if (c <= ' ' || c >= 0x7f)
            return false;
    return true;
}

bool isFieldValue(const QByteArray& value)
{
    // CR, LF and NUL are refused, so a value cannot end its header line and begin another.
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

QByteArray requestBytes(const LoopbackRequest& request, const QHostAddress& host)
{
    // IPv6 literals are bracketed: "::1" on port 8080 gives "Host: [::1]:8080".
    const QByteArray hostName = host.protocol() == QAbstractSocket::IPv6Protocol
        ? '[' + host.toString().toLatin1() + ']'
        : host.toString().toLatin1();
    QByteArray bytes = request.method + ' ' + request.target + " HTTP/1.1\r\nHost: " + hostName + ':'
        + QByteArray::number(request.port) + "\r\n";
    if (!request.authorization.isEmpty())
        bytes += "Authorization: " + request.authorization + "\r\n";
    if (!request.contentType.isEmpty())
        bytes += "Content-Type: " + request.contentType + "\r\n";
    // POST, PATCH and PUT always carry a length, even "Content-Length: 0"; other methods carry one
    // only when they have a body.
    if (!request.body.isEmpty() || request.method == "POST" || request.method == "PATCH"
        || request.method == "PUT")
        bytes += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    bytes += "\r\n";
    bytes += request.body;
    return bytes;
}

} // namespace

namespace LoopbackHttp {

QCoro::Task<LoopbackAnswer> send(LoopbackRequest request)
{
    QHostAddress host;
    // setAddress takes only literal addresses, never host names.
    if (!host.setAddress(request.host) || request.port < 1 || request.port > 65535)
        co_return failure(u"the address does not parse"_s);
    // Method, authorization and content type are checked together as one concatenated value; the
    // body is not checked, since Content-Length marks its end.
    if (!isTarget(request.target) || request.method.isEmpty() || !isFieldValue(request.method + request.authorization
                                                                                 + request.contentType))
        co_return failure(u"the request does not form"_s);
    const QByteArray bytes = requestBytes(request, host);
    const quint16 port = quint16(request.port);
    LoopbackConnections& connections = LoopbackConnections::shared();

    for (bool firstTry = true;; firstTry = false) {
        // Only the first try takes a socket from the pool; the retry passes null, so it always
        // opens a new connection.
        QTcpSocket* kept = firstTry ? connections.take(host, port) : nullptr;
        // The unique_ptr keeps the exchange alive across co_await and frees it when the iteration
        // ends or the coroutine returns.
        const auto exchange = std::make_unique<LoopbackExchange>(kept, bytes, request.method == "HEAD", request.limit);
        exchange->start(host, port);
        // start() can finish right away, so the coroutine waits for `finished` only when it has
        // not already been emitted.
        if (!exchange->isFinished())
            co_await qCoro(exchange.get(), &LoopbackExchange::finished);

        const HttpAnswerParser& answer = exchange->answer();
        // Success needs both no error and an answer parsed to its end; a partial answer counts as
        // a failure.
        if (exchange->error().isEmpty() && answer.progress() == HttpAnswerParser::Progress::done) {
            if (QTcpSocket* socket = exchange->takeKeptSocket())
                connections.give(socket);
            co_return LoopbackAnswer{.status = answer.status(), .body = answer.body(), .error = {}};
        }
        // A kept connection the service closed as this request left: once
        // more on a new one, for a request that may be repeated.
        if (exchange->reusedConnection() && !exchange->heardAnything() && request.method == "GET")
            continue;
        co_return failure(exchange->error());
    }
}

} // namespace LoopbackHttp
