// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubBusy.h"

#include "HubJson.h"
#include "LoopbackHttp.h"

#include <QJsonObject>

#include <chrono>

namespace {

constexpr std::chrono::milliseconds limit{4000};

} // namespace

namespace HubBusy {

std::optional<bool> answer(const QByteArray& body)
{
    const std::optional<QJsonObject> object = HubJson::decodeObject(body);
    if (!object)
        return std::nullopt;
    const QJsonValue value = object->value(QLatin1String("backing_up"));
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

QCoro::Task<std::optional<bool>> isBackingUp(int port)
{
    // Named, not a temporary inside the co_await: GCC 12 destroys such a
    // temporary twice.
    LoopbackRequest request{.method = "GET", .host = QStringLiteral("127.0.0.1"), .port = port,
                            .target = "/hub/busy", .authorization = {}, .contentType = {}, .body = {},
                            .limit = limit};
    const LoopbackAnswer reply = co_await LoopbackHttp::send(std::move(request));
    if (reply.status != 200)
        co_return std::nullopt;
    co_return answer(reply.body);
}

} // namespace HubBusy
