// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "StatusText.h"

#include "Loc.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

// One indent level is two spaces; problem descriptions, phones and activity lines sit two levels
// deep.
const QString indent = u"  "_s;
const QString separator = u" · "_s;

// Skips empty text, so a field that is missing or blank adds no line at all. A missing key reads
// as an empty string through toString().
void addIfAny(QStringList& lines, const QString& prefix, const QString& text)
{
    if (!text.isEmpty())
        lines << prefix + text;
}

// Drops empty parts before joining, so {"Anna", ""} gives "Anna" with no dangling separator, and
// all-empty parts give an empty string.
QString joined(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            kept << part;
    }
    return kept.join(separator);
}

void addProfile(QStringList& lines, const QJsonObject& profile)
{
    lines << joined({profile["name"_L1].toString(), profile["folder"_L1].toString()});
    addIfAny(lines, indent, profile["state"_L1].toString());
    // Each problem takes one line of title and since text, with its description one level deeper
    // beneath it.
    for (const QJsonValue& value : profile["problems"_L1].toArray()) {
        const QJsonObject problem = value.toObject();
        lines << indent + joined({problem["title"_L1].toString(), problem["sinceText"_L1].toString()});
        addIfAny(lines, indent + indent, problem["description"_L1].toString());
    }
    const QJsonArray phones = profile["phones"_L1].toArray();
    // The "Phones" and "Recent activity" headings appear only when their lists have entries.
    if (!phones.isEmpty()) {
        lines << indent + Loc::t(u"Phones"_s);
        for (const QJsonValue& value : phones) {
            const QJsonObject phone = value.toObject();
            lines << indent + indent + joined({phone["name"_L1].toString(), phone["backup"_L1].toString()});
        }
    }
    addIfAny(lines, indent, profile["lastBackup"_L1].toString());
    const QJsonArray activity = profile["activity"_L1].toArray();
    if (!activity.isEmpty()) {
        lines << indent + Loc::t(u"Recent activity"_s);
        for (const QJsonValue& value : activity) {
            const QJsonObject line = value.toObject();
            lines << indent + indent
                    + joined({line["when"_L1].toString(), line["status"_L1].toString(), line["text"_L1].toString()});
        }
    }
}

} // namespace

namespace StatusText {

QStringList lines(const QJsonObject& report)
{
    const QJsonObject service = report["service"_L1].toObject();
    QStringList lines{u"Pelorin Hub"_s + separator + service["word"_L1].toString()};
    addIfAny(lines, QString(), service["headline"_L1].toString());
    addIfAny(lines, QString(), service["message"_L1].toString());
    addIfAny(lines, QString(), report["storage"_L1].toObject()["warning"_L1].toString());
    for (const QJsonValue& notice : report["notices"_L1].toArray())
        addIfAny(lines, QString(), notice.toString());
    for (const QJsonValue& profile : report["profiles"_L1].toArray()) {
        // An empty line separates each profile from the block above it.
        lines << QString();
        addProfile(lines, profile.toObject());
    }
    return lines;
}

} // namespace StatusText
