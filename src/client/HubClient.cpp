#include "HubClient.h"

#include "HubParse.h"
#include "NoCookieJar.h"
#include "PercentEncoding.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <chrono>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds readLimit = 10s;
constexpr std::chrono::milliseconds pairingLimit = 4s;
constexpr std::chrono::milliseconds healthLimit = 3s;

enum class Method { get, patch, remove };

// The body of a 2xx answer to `method` on `path` (from its first "/",
// already escaped), or nothing: an address that does not parse, a transport
// error, a time-out (no bytes moving for `limit`) or any other status.
QCoro::Task<std::optional<QByteArray>> send(HubTarget target, Method method, QString path,
                                            std::chrono::milliseconds limit = readLimit,
                                            QByteArray jsonBody = {})
{
    const QUrl url(u"http://"_s + target.host + u':' + QString::number(target.port) + path);
    if (!url.isValid() || url.host().isEmpty())
        co_return std::nullopt;

    QNetworkRequest httpRequest(url);
    httpRequest.setTransferTimeout(int(limit.count()));
    httpRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (target.key && !target.key->isEmpty())
        httpRequest.setRawHeader("Authorization", "Bearer " + target.key->toUtf8());

    QNetworkAccessManager* manager = HubClient::session();
    QNetworkReply* reply = nullptr;
    switch (method) {
    case Method::get:
        reply = manager->get(httpRequest);
        break;
    case Method::patch:
        httpRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
        reply = manager->sendCustomRequest(httpRequest, "PATCH"_ba, jsonBody);
        break;
    case Method::remove:
        reply = manager->deleteResource(httpRequest);
        break;
    }

    // The manager deletes the reply later, after it finished; it is still
    // here until this coroutine next suspends.
    const QPointer<QNetworkReply> finished = co_await reply;
    if (!finished || finished->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    const QVariant status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299)
        co_return std::nullopt;
    co_return finished->readAll();
}

// GET `path` and hand a 2xx body to `reader`.
template<typename Result>
QCoro::Task<std::optional<Result>> read(HubTarget target, QString path,
                                        std::optional<Result> (*reader)(const QByteArray&),
                                        std::chrono::milliseconds limit = readLimit)
{
    const std::optional<QByteArray> body =
        co_await send(std::move(target), Method::get, std::move(path), limit);
    if (!body)
        co_return std::nullopt;
    co_return reader(*body);
}

QString phonePath(const QString& id)
{
    return u"/gallery/devices/"_s + HubClient::escape(id);
}

bool staysInSegment(char32_t c)
{
    return QChar::isLetterOrNumber(c) || c == U'-' || c == U'.' || c == U'_' || c == U'~';
}

} // namespace

namespace HubClient {

QCoro::Task<std::optional<QList<PairedPhone>>> phones(HubTarget target)
{
    return read(std::move(target), u"/gallery/devices"_s, &HubParse::phones);
}

QCoro::Task<std::optional<QList<BackupRun>>> activity(HubTarget target)
{
    return read(std::move(target), u"/gallery/activity?days=30"_s, &HubParse::activity);
}

QCoro::Task<std::optional<DamagedCopies>> damaged(HubTarget target)
{
    return read(std::move(target), u"/gallery/damaged"_s, &HubParse::damaged);
}

QCoro::Task<std::optional<PreviewPreparation>> preview(HubTarget target)
{
    return read(std::move(target), u"/gallery/preview-status"_s, &HubParse::preview);
}

QCoro::Task<std::optional<QList<PairingDevice>>> pairing(HubTarget target)
{
    return read(std::move(target), u"/gallery/devices/pairing"_s, &HubParse::pairing, pairingLimit);
}

QCoro::Task<LibrarySummary> summary(HubTarget target)
{
    std::optional<LibrarySummary> summary =
        co_await read(target, u"/gallery/devices/stats"_s, &HubParse::stats);
    if (!summary)
        co_return LibrarySummary{};
    const std::optional<QList<PairedPhone>> list = co_await phones(std::move(target));
    summary->pairedDeviceCount = list ? list->size() : -1;
    co_return *summary;
}

QCoro::Task<bool> renamePhone(QString id, QString name, HubTarget target)
{
    const QByteArray body =
        QJsonDocument(QJsonObject{{u"name"_s, name.trimmed()}}).toJson(QJsonDocument::Compact);
    const auto answer =
        co_await send(std::move(target), Method::patch, phonePath(id), readLimit, body);
    co_return answer.has_value();
}

QCoro::Task<bool> removePhone(QString id, HubTarget target)
{
    const auto answer = co_await send(std::move(target), Method::remove, phonePath(id));
    co_return answer.has_value();
}

QCoro::Task<bool> healthy(int port)
{
    const HubTarget local{.host = u"127.0.0.1"_s, .port = port, .key = std::nullopt};
    const auto answer = co_await send(local, Method::get, u"/health"_s, healthLimit);
    co_return answer.has_value();
}

QString escape(const QString& text)
{
    return percentEncode(text, staysInSegment);
}

QNetworkAccessManager* session()
{
    static QPointer<QNetworkAccessManager> shared;
    if (!shared) {
        auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setCookieJar(new NoCookieJar); // the manager takes it over
        manager->setAutoDeleteReplies(true);
        // Requests carry the folder's key and only ever go to this computer:
        // never through a proxy, never on to where a redirect points.
        manager->setProxy(QNetworkProxy::NoProxy);
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        shared = manager;
    }
    Q_ASSERT(shared->thread() == QThread::currentThread());
    return shared;
}

} // namespace HubClient
