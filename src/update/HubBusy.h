#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkRequest>

#include <optional>

// Asks this computer's backup service whether a phone is backing up now.
// Stateless.
namespace HubBusy {

// GET http://127.0.0.1:<port>/hub/busy with a 4-second limit, no cache and
// no authorization; nothing for a port that makes no address.
std::optional<QNetworkRequest> request(int port);

// The "backing_up" boolean of a JSON object; nothing for any other body.
std::optional<bool> answer(const QByteArray& body);

// The service's answer, asked through the Hub's one loopback client; nothing
// on any transport error, a status other than 200 or an unusable body. Main
// thread.
QCoro::Task<std::optional<bool>> isBackingUp(int port);

} // namespace HubBusy
