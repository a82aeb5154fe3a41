// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubPackage.h"

#include "PackageTransaction.h"

namespace {

// The package manager's filter bits and transaction flags.
constexpr quint64 kFilterNone = quint64(1) << 1;
// Installed filter for SearchFiles; kOnlyTrusted shares kFilterNone's value but belongs to the
// transaction flags.
constexpr quint64 kFilterInstalled = quint64(1) << 2;
constexpr quint64 kOnlyTrusted = quint64(1) << 1;

} // namespace

namespace HubPackage {

// Package ids are ';'-separated fields; the first field is the name, as "hub;1.2;x86_64;repo"
// gives "hub".
QString name(const QString& id)
{
    return id.section(QLatin1Char(';'), 0, 0);
}

// The second field, so the example id gives "1.2"; an id without ';' gives an empty string.
QString version(const QString& id)
{
    return id.section(QLatin1Char(';'), 1, 1);
}

// Searches installed packages for the file `program`, without prompting; an error becomes Failure,
// no match an empty optional, and several matches give the first.
QCoro::Task<Found> installed(QDBusConnection bus, QString program)
{
    QVariantList arguments;
    arguments << kFilterInstalled << QStringList(program);
    const PackageTransaction::Outcome outcome =
        co_await PackageTransaction::run(bus, QStringLiteral("SearchFiles"), arguments, false);
    if (outcome.error)
        co_return Failure{*outcome.error};
    if (outcome.packages.isEmpty())
        co_return std::optional<QString>();
    co_return std::optional<QString>(outcome.packages.constFirst());
}

// The cache refresh must finish first so GetUpdates sees current data; either error stops with
// Failure. The first update with the installed name and a different id wins.
QCoro::Task<Found> newer(QDBusConnection bus, QString installedId, bool interactive)
{
    QVariantList refresh;
    refresh << false;
    const PackageTransaction::Outcome refreshed =
        co_await PackageTransaction::run(bus, QStringLiteral("RefreshCache"), refresh, interactive);
    if (refreshed.error)
        co_return Failure{*refreshed.error};
    QVariantList filter;
    filter << kFilterNone;
    const PackageTransaction::Outcome updates =
        co_await PackageTransaction::run(bus, QStringLiteral("GetUpdates"), filter, interactive);
    if (updates.error)
        co_return Failure{*updates.error};
    for (const QString& id : updates.packages) {
        if (name(id) == name(installedId) && id != installedId)
            co_return std::optional<QString>(id);
    }
    co_return std::optional<QString>();
}

// Updates with only trusted packages and may prompt; returns the transaction's error, or nothing
// on success.
QCoro::Task<std::optional<QString>> install(QDBusConnection bus, QString id)
{
    QVariantList arguments;
    arguments << kOnlyTrusted << QStringList(id);
    const PackageTransaction::Outcome outcome =
        co_await PackageTransaction::run(bus, QStringLiteral("UpdatePackages"), arguments, true);
    co_return outcome.error;
}

} // namespace HubPackage
