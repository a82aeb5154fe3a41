// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CommandContext.h"
#include "CommandOutput.h"
#include "CommandUsage.h"
#include "FolderChoiceModel.h"
#include "HubFormat.h"
#include "HubModel.h"
#include "Loc.h"
#include "ProfileCommands.h"
#include "ProfileText.h"
#include "ProfilesStore.h"

#include <QTimeZone>

#include <QCoro/QCoroSignal>

using namespace Qt::Literals::StringLiterals;

namespace {

// The longest wait for each of the two signals in checked: up to 120 s for the folder check and up
// to another 120 s for the look inside a library.
constexpr std::chrono::seconds checkWait{120};

// The day wording takes the current UTC time and the system zone each time it is called, not when
// the services are built.
FolderChoiceModel::Services services()
{
    FolderChoiceModel::Services services;
    services.wording.who = [](const QStringList& names) { return HubFormat::who(names); };
    services.wording.day = [](const QDateTime& date) {
        return HubFormat::day(date, QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone());
    };
    return services;
}

// Waits for the folder check and, for a folder that holds a library, for the
// quick look inside it that tells which phones already back up there.
QCoro::Task<bool> checked(FolderChoiceModel& choice)
{
    // Waits once: if the signal times out, or comes while there is still no check, the next test
    // returns false.
    if (!choice.check())
        co_await qCoro(&choice, &FolderChoiceModel::checkChanged, checkWait);
    if (!choice.check())
        co_return false;
    const FolderKind kind = choice.check()->kind;
    // Only the two library kinds wait for the look inside; the result of that wait is not tested,
    // so a timeout there still returns true.
    if ((kind == FolderKind::isBackup || kind == FolderKind::backupInside) && !choice.infoAnswered())
        co_await qCoro(&choice, &FolderChoiceModel::infoAnsweredChanged, checkWait);
    co_return true;
}

} // namespace

namespace ProfileAddCommand {

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    // Exactly a name and a folder; setup passes its own two words straight to this command.
    if (arguments.size() != 2)
        co_return CommandUsage::refuse(output, u"profile add NAME FOLDER"_s);
    const QString name = arguments[0];
    FolderChoiceModel choice(context.store, name, arguments[1], std::nullopt, services());
    QCoro::Task<bool> checking = checked(choice);
    const bool done = co_await checking;
    // Not done means no folder check arrived within checkWait.
    if (!done) {
        output.err(Loc::tf(u"Couldn't set up that folder: {0}"_s, arguments[1]));
        co_return 1;
    }
    // A problem with the folder is reported before the question about an older backup is reached.
    if (const std::optional<QString> problem = choice.problemText()) {
        output.err(*problem);
        co_return 1;
    }
    const FolderCheck check = *choice.check();
    if (check.kind == FolderKind::backupInside) {
        // The sheet asks; here the user answers by naming one of the two
        // folders.
        output.err(choice.olderBackupQuestion());
        // Nothing is added and the command ends with 1; value_or leaves a path blank when the
        // check gave none.
        output.err(Loc::t(u"Yes, keep using it"_s) + u": "_s + check.insideBackup.value_or(QString()));
        output.err(Loc::t(u"No, start new"_s) + u": "_s + check.newFolderIfNo.value_or(QString()));
        co_return 1;
    }
    const std::optional<QString> folder = choice.useFolder();
    // A name of only spaces is refused here, after the folder checks, with the folder message
    // naming the folder typed.
    if (!folder || name.trimmed().isEmpty()) {
        output.err(Loc::tf(u"Couldn't set up that folder: {0}"_s, arguments[1]));
        co_return 1;
    }
    if (!choice.noteText().isEmpty())
        output.out(choice.noteText());
    // Both are taken from the folder choice before the profile is added, and used only in the
    // message after success.
    const bool hadPhones = choice.hasExistingPhones();
    const std::optional<QString> existingPhone = choice.existingPhoneName();

    // On failure only the store error's folder wording is shown, and the status is 1.
    QCoro::Task<Expected<Profile, StoreError>> adding = context.hub.addProfile(name, *folder);
    const Expected<Profile, StoreError> added = co_await adding;
    if (!added.ok()) {
        const StoreError& error = added.error();
        output.err(error.folderText());
        co_return 1;
    }
    // The messages use the name as stored in the added profile.
    const QString possessive = ProfileText::possessive(added.value().name);
    output.out(Loc::tf(u"{0} profile is set up"_s, possessive));
    if (hadPhones) {
        // Without a known phone name the message speaks of "a phone" instead of naming it.
        output.out(existingPhone
                       ? Loc::tf(u"{0} {1} was already backing up to this folder, so it carries on by itself. No "
                                 u"need to scan."_s,
                                 possessive, *existingPhone)
                       : Loc::t(u"A phone that was already backing up to this folder carries on by itself. No need "
                                u"to scan."_s));
    }
    co_return 0;
}

} // namespace ProfileAddCommand
