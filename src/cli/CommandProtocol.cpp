// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CommandProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray line(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

namespace CommandProtocol {

QByteArray requestLine(const Request& request)
{
    return "command " + line({{u"args"_s, QJsonArray::fromStringList(request.arguments)},
                              {u"colour"_s, request.colour}});
}

std::optional<Request> parseRequest(const QByteArray& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject() || !document["args"_L1].isArray())
        return std::nullopt;
    Request request;
    for (const QJsonValue& word : document["args"_L1].toArray()) {
        if (!word.isString())
            return std::nullopt;
        request.arguments << word.toString();
    }
    request.colour = document["colour"_L1].toBool();
    return request;
}

QByteArray outLine(const QString& text)
{
    return line({{u"out"_s, text}});
}

QByteArray errLine(const QString& text)
{
    return line({{u"err"_s, text}});
}

QByteArray exitLine(int status)
{
    return line({{u"exit"_s, status}});
}

} // namespace CommandProtocol
