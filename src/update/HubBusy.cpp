#include "HubBusy.h"

#include "HubJson.h"
#include "LoopbackSession.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

namespace {

constexpr int kLimitMs = 4000;

} // namespace

namespace HubBusy {

std::optional<QNetworkRequest> request(int port)
{
    if (port < 1 || port > 65535)
        return std::nullopt;
    const QUrl url(QStringLiteral("http://127.0.0.1:") + QString::number(port) + QStringLiteral("/hub/busy"));
    if (!url.isValid())
        return std::nullopt;
    QNetworkRequest request(url);
    request.setTransferTimeout(kLimitMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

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
    const std::optional<QNetworkRequest> ask = request(port);
    if (!ask)
        co_return std::nullopt;
    // The session deletes the reply after it finished, once this resumes.
    const QPointer<QNetworkReply> reply = co_await LoopbackSession::shared()->get(*ask);
    if (!reply)
        co_return std::nullopt;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() != QNetworkReply::NoError || !status.isValid() || status.toInt() != 200)
        co_return std::nullopt;
    co_return answer(reply->readAll());
}

} // namespace HubBusy
