// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "StatusReport.h"

#include "CommandContext.h"
#include "ConfigStore.h"
#include "HubFormat.h"
#include "HubModel.h"
#include "Loc.h"
#include "ServerController.h"

#include <QJsonArray>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

// An empty optional becomes JSON null; a value is first moved to UTC, so 14:30 at UTC+2 is written
// as the ISO text for 12:30 with a "Z" ending, and every date in the report reads the same way
// whatever the local zone.
QJsonValue date(const std::optional<QDateTime>& value)
{
    return value ? QJsonValue(value->toUTC().toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

// Gives the documented service state names; "stopped", and any value the switch does not list,
// falls through to the return after it.
QString stateName(ServerState::Kind kind)
{
    switch (kind) {
    case ServerState::Kind::starting:
        return u"starting"_s;
    case ServerState::Kind::running:
        return u"running"_s;
    case ServerState::Kind::failed:
        return u"failed"_s;
    case ServerState::Kind::stopped:
        break;
    }
    return u"stopped"_s;
}

// Reads the server's state once, so the kind and the message come from the same snapshot; the word
// and headline are the hub model's own window texts.
QJsonObject service(const CommandContext& context)
{
    const ServerState state = context.server.state();
    return {{u"state"_s, stateName(state.kind())},
            {u"word"_s, context.hub.statusWord()},
            {u"headline"_s, context.hub.profilesHeadline()},
            {u"message"_s, state.message()}};
}

// A full drive wins over a low one, so when both flags are set the warning is the "Drive full"
// text. With neither set the warning is an empty string, and the terminal view then prints no line
// for it.
QJsonObject storage(const ServerController& server)
{
    QString warning;
    if (server.storageFull())
        warning = Loc::t(u"Drive full"_s);
    else if (server.storageLow())
        warning = Loc::t(u"Drive almost full"_s);
    return {{u"full"_s, server.storageFull()}, {u"low"_s, server.storageLow()}, {u"warning"_s, warning}};
}

// The documented names of the state pill's kinds and the problems' keys.
QString kindName(StateKind kind)
{
    switch (kind) {
    case StateKind::go:
        return u"go"_s;
    case StateKind::ok:
        return u"ok"_s;
    case StateKind::plain:
        break;
    }
    // "plain", and any kind the switch does not list, land here.
    return u"plain"_s;
}

// Problem keys use the same pattern, with "damaged" as the fallback after the switch.
QString keyName(ProblemKey key)
{
    switch (key) {
    case ProblemKey::paused:
        return u"paused"_s;
    case ProblemKey::unavailable:
        return u"unavailable"_s;
    case ProblemKey::pair:
        return u"pair"_s;
    case ProblemKey::photos:
        return u"photos"_s;
    case ProblemKey::disk:
        return u"disk"_s;
    case ProblemKey::drive:
        return u"drive"_s;
    case ProblemKey::damaged:
        break;
    }
    return u"damaged"_s;
}

// Keeps the items' order. "since" is null when the problem carries no date, while "sinceText" is
// the hub's already formatted text, which may still be present.
QJsonArray problems(const QList<ProblemItem>& items)
{
    QJsonArray list;
    for (const ProblemItem& item : items) {
        list.append(QJsonObject{{u"key"_s, keyName(item.problem.key)},
                                {u"title"_s, item.problem.title},
                                {u"description"_s, item.problem.description},
                                {u"since"_s, date(item.problem.since)},
                                {u"sinceText"_s, item.sinceText}});
    }
    return list;
}

// Both timestamps go through date(), so a phone that never backed up or was never seen gets null
// rather than an empty string; "backup" is HubFormat's line for the phone.
QJsonArray phones(const QList<PairedPhone>& list)
{
    QJsonArray result;
    for (const PairedPhone& phone : list) {
        result.append(QJsonObject{{u"id"_s, phone.id},
                                  {u"name"_s, phone.name},
                                  {u"reportedName"_s, phone.reportedName},
                                  {u"lastBackupAt"_s, date(phone.lastBackupAt)},
                                  {u"lastSeenAt"_s, date(phone.lastSeenAt)},
                                  {u"backup"_s, HubFormat::phoneBackup(phone)}});
    }
    return result;
}

QJsonArray activity(const QList<ActivityLine>& lines, const QDateTime& now)
{
    QJsonArray result;
    // Caps each profile at activityLines entries in the row's order. With 8 lines first(5) is
    // taken, with 3 lines first(3); the min keeps first() from being asked for more than the list
    // holds.
    for (const ActivityLine& line : lines.first(std::min<qsizetype>(lines.size(), StatusReport::activityLines))) {
        result.append(QJsonObject{{u"at"_s, date(line.at)},
                                  {u"when"_s, HubFormat::when(line.at, now, QTimeZone::systemTimeZone())},
                                  {u"phone"_s, line.phone},
                                  {u"status"_s, line.status.text},
                                  {u"text"_s, line.detail}});
    }
    return result;
}

} // namespace

namespace StatusReport {

// Profiles follow the configuration's order, and each one's display texts come from the hub
// model's row for that id. Plain values (id, port, dates, keys) sit next to translated texts so
// scripts need not parse the latter.
QJsonObject build(const CommandContext& context, const QDateTime& now)
{
    QJsonArray profiles;
    for (const Profile& profile : context.config.people()) {
        const ProfileRowState row = context.hub.row(profile.id);
        profiles.append(QJsonObject{{u"id"_s, profile.id},
                                    {u"name"_s, profile.name},
                                    {u"folder"_s, profile.folder},
                                    {u"port"_s, profile.port},
                                    {u"state"_s, row.stateText},
                                    {u"stateKind"_s, kindName(row.stateKind)},
                                    {u"unavailable"_s, row.unavailable},
                                    {u"lastBackup"_s, row.line},
                                    {u"count"_s, row.countText},
                                    {u"size"_s, row.bytesText},
                                    {u"free"_s, row.freeText},
                                    {u"problems"_s, problems(row.problems)},
                                    {u"phones"_s, phones(row.phones)},
                                    {u"activity"_s, activity(row.activity, now)}});
    }
    QJsonArray notices;
    // The damaged notice is added only when the model has one, so "notices" is an empty array
    // otherwise, never a list holding an empty string.
    if (!context.hub.damagedNotice().isEmpty())
        notices.append(context.hub.damagedNotice());
    // The version is fixed at 1; "language" records which language the texts above were made in.
    return {{u"version"_s, 1},
            {u"language"_s, Loc::current()},
            {u"service"_s, service(context)},
            {u"storage"_s, storage(context.server)},
            {u"notices"_s, notices},
            {u"profiles"_s, profiles}};
}

} // namespace StatusReport
