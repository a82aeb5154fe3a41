// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Firewall.h"

#include "ConfigStore.h"
#include "HubLog.h"
#include "Loc.h"

#include <QCoro/QCoroFuture>
#include <QNetworkInterface>
#include <QtConcurrent/QtConcurrentRun>


namespace {

// The interface that holds `address`, or empty.
QString interfaceWith(const QString& address)
{
    // The first interface holding the address wins; an address held by none gives empty, and then
    // firewalld's default zone is used.
    const QHostAddress wanted(address);
    for (const QNetworkInterface& candidate : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : candidate.addressEntries()) {
            if (entry.ip() == wanted)
                return candidate.name();
        }
    }
    return {};
}

// One candidate settings program, with the arguments to start it with.
struct SettingsProgram {
    const char* program;
    QStringList arguments;
    const char* desktop; // only on this desktop; nullptr: on any
};

} // namespace

namespace Firewall {

Sources Sources::system()
{
    // interfaceName is looked up when system() is called, not when read() runs, so a later change
    // of the LAN address needs a new Sources.
    return {
        .bus = QDBusConnection::systemBus(),
        .interfaceName = interfaceWith(ConfigStore::lanIPv4()),
        .ufwConf = QStringLiteral("/etc/ufw/ufw.conf"),
        .ufwDefaults = QStringLiteral("/etc/default/ufw"),
    };
}

FirewallState state(const FirewalldAnswers& firewalld, const UfwSettings& ufw)
{
    using Global = FirewallState::Global;
    using Rule = FirewallState::Rule;
    FirewallState state;
    // When firewalld runs, ufw is not consulted at all.
    if (firewalld.presence == FirewalldAnswers::Presence::running) {
        state.global = Global::on;
        // A panic mode that could not be read counts as off.
        state.blockAll = firewalld.panicMode.value_or(false);
        // An ACCEPT target or an open port allows; a known other target with the port known closed
        // blocks; an unread target or port stays Rule::none, which verdict() turns into willAsk,
        // since allowsSigned is never set here.
        if (firewalld.zoneTarget == u"ACCEPT" || firewalld.portOpen == true)
            state.rule = Rule::allow;
        else if (firewalld.zoneTarget && firewalld.portOpen == false)
            state.rule = Rule::block;
        return state;
    }
    switch (ufw.enabled) {
    case UfwSettings::Enabled::yes:
        state.global = Global::on;
        // An ACCEPT input policy lets everything in; any other leaves the rule none, because the
        // user rules cannot be read.
        if (ufw.inputPolicy == u"ACCEPT")
            state.rule = Rule::allow;
        break;
    case UfwSettings::Enabled::no:
        state.global = Global::off;
        break;
    // Global stays unknown.
    case UfwSettings::Enabled::unreadable:
        break;
    case UfwSettings::Enabled::absent:
        // Off only when the bus answered that firewalld has no owner; a bus that gave no answer
        // leaves global unknown.
        if (firewalld.presence == FirewalldAnswers::Presence::absent)
            state.global = Global::off;
        break;
    }
    return state;
}

QCoro::Task<FirewallView> read(int port, Sources sources)
{
    // firewalld comes first; the ufw files are read only when it is not running or could not be
    // asked.
    const FirewalldAnswers firewalld = co_await FirewalldAnswers::ask(sources.bus, sources.interfaceName, port);
    UfwSettings ufw;
    if (firewalld.presence != FirewalldAnswers::Presence::running) {
        // The file reads run in a background job, so the main thread is not blocked while they
        // run.
        QFuture<UfwSettings> reading = QtConcurrent::run(&UfwSettings::read, sources.ufwConf, sources.ufwDefaults);
        ufw = co_await reading;
    }
    // For example, firewalld running, a zone with no target and the port in neither the zone nor
    // its services: target "default", portOpen false, Rule::block, so blockedApp.
    co_return state(firewalld, ufw).verdict();
}

// Each line goes through Loc; the port fills {0} where it appears.
QString text(FirewallView view, int port)
{
    switch (view) {
    case FirewallView::off:
        return Loc::t(QStringLiteral("The firewall is off, so your phone can reach this computer."));
    case FirewallView::on:
        return Loc::t(QStringLiteral("The firewall is on and lets Pelorin Hub through."));
    case FirewallView::willAsk:
        return Loc::tf(QStringLiteral("The firewall is on, and Pelorin Hub can't see whether it lets phones in. If "
                                      "your phone can't connect, allow incoming TCP connections on port {0}."),
                       port);
    case FirewallView::blockedApp:
        return Loc::tf(QStringLiteral("The firewall is blocking Pelorin Hub, so your phone can't reach this computer. "
                                      "In your firewall settings, allow incoming TCP connections on port {0}."),
                       port);
    case FirewallView::blockedAll:
        return Loc::t(QStringLiteral("The firewall is set to block all incoming connections, so your phone can't "
                                     "reach this computer. In your firewall settings, stop blocking all incoming "
                                     "connections."));
    // Neither has a line to show, so both give the empty string below.
    case FirewallView::checking:
    case FirewallView::unknown:
        break;
    }
    return {};
}

bool openSettings(const DesktopLauncher& launcher)
{
    // Order is preference: dedicated firewall tools first, then desktop network settings, with
    // nm-connection-editor as the last resort.
    static const SettingsProgram programs[] = {
        {"firewall-config", {}, nullptr},
        {"gufw", {}, nullptr},
        {"systemsettings", {QStringLiteral("kcm_networkmanagement")}, "KDE"},
        {"systemsettings5", {QStringLiteral("kcm_networkmanagement")}, "KDE"},
        {"gnome-control-center", {QStringLiteral("network")}, "GNOME"},
        {"nm-connection-editor", {}, nullptr},
    };
    for (const SettingsProgram& candidate : programs) {
        // Desktop-bound entries are skipped unless that desktop is listed, compared
        // case-insensitively, so "kde" matches "KDE".
        if (candidate.desktop && !launcher.desktops.contains(QLatin1String(candidate.desktop), Qt::CaseInsensitive))
            continue;
        const QString path = launcher.findExecutable(QLatin1String(candidate.program));
        if (path.isEmpty())
            continue;
        // A program that is found but fails to start is logged and the search goes on to the next
        // candidate.
        if (launcher.startDetached(path, candidate.arguments)) {
            qCInfo(hubLog).noquote() << "[Firewall] opened" << candidate.program;
            return true;
        }
        qCWarning(hubLog).noquote() << "[Firewall] could not start" << path;
    }
    // Reached when no candidate was installed or none would start.
    qCInfo(hubLog).noquote() << "[Firewall] no firewall or network settings program found";
    return false;
}

} // namespace Firewall
