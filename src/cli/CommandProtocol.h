// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// What the command line and the running Hub say to each other over the
// Hub's local socket. The request is the line "command " and a JSON object
// {"args": [words…], "colour": bool}; the answer is one JSON object a line:
// {"out": text}, {"err": text}, and last {"exit": status}.
namespace CommandProtocol {

struct Request {
    QStringList arguments;
    bool colour = false;
};

QByteArray requestLine(const Request& request);
// The request after the "command " verb; nothing for anything else.
std::optional<Request> parseRequest(const QByteArray& text);

QByteArray outLine(const QString& text);
QByteArray errLine(const QString& text);
QByteArray exitLine(int status);

} // namespace CommandProtocol
