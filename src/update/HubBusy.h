// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>

// Asks this computer's backup service whether a phone is backing up now.
// Stateless.
namespace HubBusy {

// The "backing_up" boolean of a JSON object; nothing for any other body.
std::optional<bool> answer(const QByteArray& body);

// GET http://127.0.0.1:<port>/hub/busy with a 4-second limit and no
// authorization, through the Hub's loopback client; nothing
// on any transport error, a status other than 200 or an unusable body. Main
// thread.
QCoro::Task<std::optional<bool>> isBackingUp(int port);

} // namespace HubBusy
