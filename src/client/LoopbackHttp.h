// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

// Requests of one lane share their kept connections only with each other.
// The health poll keeps a connection of its own: the service answers a
// connection that carries nothing but health requests below its HTTP layer.
enum class LoopbackLane { shared, health };

// One request to a backup service on this computer.
struct LoopbackRequest {
    QByteArray method = "GET";
    // An IP address; names are not looked up.
    QString host;
    int port = 0;
    // Path and query, already percent-encoded.
    QByteArray target;
    // The Authorization field's value, when there is one.
    QByteArray authorization;
    // With a body: its type and bytes.
    QByteArray contentType;
    QByteArray body;
    // The request ends when no byte moved for this long.
    std::chrono::milliseconds limit{10000};
    LoopbackLane lane = LoopbackLane::shared;
};

struct LoopbackAnswer {
    // 0: no answer; `error` says why.
    int status = 0;
    QByteArray body;
    QString error;

    bool succeeded() const { return status >= 200 && status <= 299; }
};

// The Hub's HTTP client for its own backup service: plain HTTP/1.1 on the
// main thread, no proxy, no cookies, no cache, redirects not followed.
// Connections are kept between requests, one request at a time on each, so
// the health poll and the refresh passes reuse theirs (each lane its own); a
// request that finds its kept connection closed by the service is sent again
// once on a new one when it is a GET.
namespace LoopbackHttp {

// How long an idle connection is kept: less than the service keeps it.
inline constexpr std::chrono::seconds keepIdle{60};

// `done` runs once, from the event loop or at once for a request that does
// not form, unless `context` goes first: the request then ends with it.
void send(LoopbackRequest request, QObject* context, std::function<void(LoopbackAnswer)> done);

// The same, awaited.
QCoro::Task<LoopbackAnswer> send(LoopbackRequest request);

} // namespace LoopbackHttp
