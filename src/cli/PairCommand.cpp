// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PairCommand.h"

#include "CommandContext.h"
#include "CommandOutput.h"
#include "CommandUsage.h"
#include "ConfigStore.h"
#include "HubModel.h"
#include "Interrupt.h"
#include "Loc.h"
#include "PairWaitModel.h"
#include "PairingCodeChoice.h"
#include "PairingPayload.h"
#include "ProfileLookup.h"
#include "ProfileText.h"
#include "ServerController.h"
#include "ServiceSession.h"
#include "TerminalQR.h"

#include <QCoro/QCoroSignal>

#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace {

// How often the wait looks whether whoever asked is still there.
constexpr std::chrono::milliseconds presenceCheck{250};

void printCode(CommandOutput& output, const QString& payload)
{
    output.out(QString());
    for (const QString& line : TerminalQR::lines(payload, output.colour))
        output.out(line);
    output.out(QString());
}

// The code of a configuration from before profiles: no wait, as its sheet.
int oneFolderCode(const ConfigStore& config, CommandOutput& output)
{
    output.out(Loc::t(u"Scan this with the phone"_s));
    printCode(output, pairingPayload(config.port(), config.apiToken(), ConfigStore::lanIPv4s()));
    output.out(Loc::t(u"Open Pelorin on the phone, tap Scan QR Code and point the camera here."_s));
    return 0;
}

// The profile the code is for, or the exit status when there is none.
std::variant<Profile, int> chosenProfile(const QStringList& arguments, const ConfigStore& config,
                                         CommandOutput& output)
{
    const QList<Profile> people = config.people();
    if (!arguments.isEmpty()) {
        if (const std::optional<Profile> profile = findProfile(people, arguments[0]))
            return *profile;
        output.err(Loc::t(u"That profile isn't set up."_s));
        return 1;
    }
    QStringList ids;
    for (const Profile& profile : people)
        ids << profile.id;
    const PairingCodeChoice choice = PairingCodeChoice::choose(ids, std::nullopt, config.setupCompleted());
    switch (choice.kind) {
    case PairingCodeChoice::Kind::profile:
        return *findProfile(people, choice.profileId);
    case PairingCodeChoice::Kind::oneFolderCode:
        return oneFolderCode(config, output);
    case PairingCodeChoice::Kind::whosePhone:
        output.err(Loc::t(u"Which Profile?"_s));
        output.err(Loc::t(u"Select the profile that you want your phone to start backing up to"_s));
        for (const Profile& profile : people)
            output.err(u"  "_s + profile.name);
        return 2;
    case PairingCodeChoice::Kind::nothing:
        break;
    }
    output.err(Loc::t(u"That profile isn't set up."_s));
    return 1;
}

// The key is read or found missing (the model says either by a signal of
// its own); false when missing or not read in time.
QCoro::Task<bool> keyRead(PairWaitModel& model)
{
    const auto deadline = std::chrono::steady_clock::now() + ServiceSession::startWait;
    while (!model.key() && !model.keyMissing() && std::chrono::steady_clock::now() < deadline)
        co_await qCoro(&model, &PairWaitModel::keyChanged, presenceCheck);
    co_return model.key().has_value();
}

} // namespace

namespace PairCommand {

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    if (arguments.size() > 1)
        co_return CommandUsage::refuse(output, u"pair [PROFILE]"_s);
    const std::variant<Profile, int> chosen = chosenProfile(arguments, context.config, output);
    if (const int* status = std::get_if<int>(&chosen))
        co_return *status;
    const Profile profile = std::get<Profile>(chosen);
    QCoro::Task<bool> starting = ServiceSession::running(context);
    const bool running = co_await starting;
    if (!running && context.ownsService) {
        // No phone could reach a service this command could not start (it
        // failed, or it still keeps restarting).
        const QString message = context.server.state().message();
        output.err(message.isEmpty() ? Loc::t(u"Backups are paused"_s) : message);
        co_return 1;
    }

    const int mainPort = context.config.port();
    PairWaitModel model(profile, mainPort);
    model.start();
    QCoro::Task<bool> reading = keyRead(model);
    const bool read = co_await reading;
    if (!read) {
        output.err(model.status());
        co_return 1;
    }
    const QString key = *model.key();
    output.out(Loc::tf(u"Scan this to pair with {0} profile"_s, ProfileText::possessive(profile.name)));
    printCode(output, pairingPayload(mainPort, key, ConfigStore::lanIPv4s()));
    // The details the setup wizard offers under "Can't scan it?".
    output.out(Loc::t(u"Can't scan it?"_s));
    output.out(Loc::t(u"In the app, tap Enter Details Manually, then type this address and access key:"_s));
    output.out(u"  "_s + ConfigStore::lanIPv4() + u':' + QString::number(mainPort));
    output.out(u"  "_s + key);
    output.out(QString());
    output.out(model.status());

    while (!model.connectedName()) {
        if (output.gone()) {
            model.stop();
            co_return Interrupt::exitStatus;
        }
        co_await qCoro(&model, &PairWaitModel::connectedNameChanged, presenceCheck);
    }
    output.out(Loc::tf(u"{0} is connected"_s, ProfileText::phoneOf(profile.name, *model.connectedName())));
    output.out(Loc::tf(u"It backs up into {0} whenever it's charging on home Wi-Fi."_s, profile.folder));
    context.hub.forceRefresh();
    co_return 0;
}

} // namespace PairCommand
