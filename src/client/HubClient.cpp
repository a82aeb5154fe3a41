// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubClient.h"

#include "HubParse.h"
#include "JsonValues.h"
#include "LoopbackHttp.h"
#include "PercentEncoding.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>
#include <chrono>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// readLimit is the default for every request; pairing, health and change checks use the shorter
// limits below.
constexpr std::chrono::milliseconds readLimit = 10s;
constexpr std::chrono::milliseconds pairingLimit = 4s;
constexpr std::chrono::milliseconds healthLimit = 3s;
constexpr std::chrono::milliseconds changesLimit = 4s;

// The enum's order indexes the methods array in send(), so the two must stay in step.
enum class Method { get, patch, remove, post };

// Tells `failed`, when there is one.
void tell(const ReadFailureSink& failed, ReadFailure::Kind kind, const QString& path, const QString& detail)
{
    if (failed)
        failed(ReadFailure{.kind = kind, .path = path, .detail = detail});
}

// Printable ASCII that may stand in a request's path and query as it is:
// what the callers escaped stays escaped, anything else is encoded.
bool staysInTarget(char32_t c)
{
    // '%', '/', '?', '&' and '=' all pass, so existing escapes and the query's structure survive,
    // while spaces, quotes and non-ASCII characters get encoded.
    return c > U' ' && c < 0x7f && !QStringView(u"\"<>\\^`{|}").contains(QChar(c));
}

// The body of a 2xx answer to `method` on `path` (from its first "/",
// already escaped), or nothing: an address that does not parse, a transport
// error, a time-out (no bytes moving for `limit`) or any other status.
QCoro::Task<std::optional<QByteArray>> send(HubTarget target, Method method, QString path,
                                            std::chrono::milliseconds limit = readLimit,
                                            QByteArray jsonBody = {}, ReadFailureSink failed = {})
{
    static constexpr std::array methods{"GET", "PATCH", "DELETE", "POST"};
    // Because every character outside staysInTarget is encoded, the target is plain ASCII before
    // it is turned into Latin-1.
    LoopbackRequest request{.method = methods[size_t(method)], .host = target.host, .port = target.port,
                            .target = percentEncode(path, &staysInTarget).toLatin1(), .authorization = {},
                            .contentType = {}, .body = {},
                            .limit = limit};
    // A missing or empty key sends no Authorization field at all.
    if (target.key && !target.key->isEmpty())
        request.authorization = "Bearer " + target.key->toUtf8();
    // Only PATCH and POST carry a JSON body; for GET and DELETE any body given is dropped.
    if (method == Method::patch || method == Method::post) {
        request.contentType = "application/json"_ba;
        request.body = std::move(jsonBody);
    }
    const LoopbackAnswer answer = co_await LoopbackHttp::send(std::move(request));
    if (answer.succeeded())
        co_return answer.body;
    // A status of 0 means no HTTP answer came back at all; 401 and 403 are reported apart from
    // other statuses, as a refusal.
    if (answer.status == 0)
        tell(failed, ReadFailure::Kind::unreachable, path, answer.error);
    else if (answer.status == 401 || answer.status == 403)
        tell(failed, ReadFailure::Kind::refused, path, u"HTTP "_s + QString::number(answer.status));
    else
        tell(failed, ReadFailure::Kind::status, path, u"HTTP "_s + QString::number(answer.status));
    co_return std::nullopt;
}

// GET `path` and hand a 2xx body to `reader`.
template<typename Result>
QCoro::Task<std::optional<Result>> read(HubTarget target, QString path,
                                        std::optional<Result> (*reader)(const QByteArray&),
                                        std::chrono::milliseconds limit = readLimit, ReadFailureSink failed = {})
{
    const std::optional<QByteArray> body = co_await send(std::move(target), Method::get, path, limit, {}, failed);
    if (!body)
        co_return std::nullopt;
    // An answer that arrived but does not parse is reported as unreadable, separate from transport
    // and status failures.
    std::optional<Result> result = reader(*body);
    if (!result)
        tell(failed, ReadFailure::Kind::unreadable, path, u"the answer does not read"_s);
    co_return result;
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

QCoro::Task<std::optional<QList<PairedPhone>>> phones(HubTarget target, ReadFailureSink failed)
{
    return read(std::move(target), u"/gallery/devices"_s, &HubParse::phones, readLimit, std::move(failed));
}

QCoro::Task<std::optional<QList<BackupRun>>> activity(HubTarget target, ReadFailureSink failed)
{
    // Asks for the last 30 days of activity.
    return read(std::move(target), u"/gallery/activity?days=30"_s, &HubParse::activity, readLimit,
                std::move(failed));
}

QCoro::Task<std::optional<DamagedCopies>> damaged(HubTarget target, ReadFailureSink failed)
{
    return read(std::move(target), u"/gallery/damaged"_s, &HubParse::damaged, readLimit, std::move(failed));
}

QCoro::Task<std::optional<PreviewPreparation>> preview(HubTarget target, ReadFailureSink failed)
{
    return read(std::move(target), u"/gallery/preview-status"_s, &HubParse::preview, readLimit, std::move(failed));
}

QCoro::Task<std::optional<QList<PairingDevice>>> pairing(HubTarget target)
{
    // Pairing reads report failures to no sink and use the shorter pairing limit.
    return read(std::move(target), u"/gallery/devices/pairing"_s, &HubParse::pairing, pairingLimit);
}

QCoro::Task<LibrarySummary> summary(HubTarget target, ReadFailureSink failed)
{
    const std::optional<LibrarySummary> summary =
        co_await read(std::move(target), u"/gallery/devices/stats"_s, &HubParse::stats, readLimit, std::move(failed));
    // A failed read becomes a default summary, so callers cannot tell a failure from an empty
    // library.
    co_return summary.value_or(LibrarySummary{});
}

QCoro::Task<bool> renamePhone(QString id, QString name, HubTarget target)
{
    // The name is trimmed before it is sent; only a 2xx answer counts as success, and its body is
    // ignored.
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

QCoro::Task<std::optional<QString>> galleryTicket(HubTarget target)
{
    const auto answer = co_await send(std::move(target), Method::post, u"/hub/gallery-ticket"_s, readLimit);
    if (!answer)
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*answer);
    const std::optional<QString> ticket = JsonValues::string(document.object().value(u"ticket"_s));
    // The ticket goes into an address as it is: only its own alphabet passes.
    static const QRegularExpression safe(u"^[A-Za-z0-9_-]{16,128}$"_s);
    // A missing ticket, a non-string ticket or one outside the alphabet is refused: 15 characters,
    // or one containing '/', gives nothing.
    if (!ticket || !safe.match(*ticket).hasMatch())
        co_return std::nullopt;
    co_return ticket;
}

QCoro::Task<bool> reloadLibraries(HubTarget target)
{
    const auto answer = co_await send(std::move(target), Method::post, u"/hub/reload"_s, readLimit);
    co_return answer.has_value();
}

QCoro::Task<std::optional<QHash<int, QString>>> changes(HubTarget target)
{
    return read(std::move(target), u"/hub/changes"_s, &HubParse::changeMarks, changesLimit);
}

QString escape(const QString& text)
{
    // This alphabet is narrower than the target's: '/', '?' and '%' are encoded, so an id cannot
    // open another path segment. Non-ASCII letters pass here but are encoded later when send()
    // builds the target.
    return percentEncode(text, staysInSegment);
}

} // namespace HubClient
