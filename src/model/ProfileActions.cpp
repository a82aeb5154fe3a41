// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfileActions.h"

#include "ConfigStore.h"
#include "HubClient.h"
#include "HubFormat.h"
#include "HubLog.h"
#include "HubText.h"
#include "Loc.h"
#include "PairingCodeChoice.h"
#include "ProfileRules.h"
#include "ProfileText.h"
#include "ProfilesStore.h"
#include "RefreshPass.h"
#include "SelectionState.h"
#include "ServiceControl.h"
#include "SheetState.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTimeZone>

#include <QCoro/QCoroTimer>

using namespace Qt::Literals::StringLiterals;

// The stores, service, pass, sheets and selection are kept as references and must outlive this
// object. The platform functions and the timing are copied in.
ProfileActions::ProfileActions(ConfigStore& config, ProfilesStore& store, ServiceControl& service, RefreshPass& pass,
                               SheetState& sheets, SelectionState& selection, HubModelPlatform platform,
                               HubModelTiming timing, QObject* parent)
    : QObject(parent), m_config(config), m_store(store), m_service(service), m_pass(pass), m_sheets(sheets),
      m_selection(selection), m_platform(std::move(platform)), m_timing(timing)
{
}

void ProfileActions::copyActivity()
{
    // The second argument is true only when there is more than one profile. An empty text copies
    // nothing, so the clipboard keeps what it held.
    const QString text = ActivityLine::copyText(m_pass.allActivity(), m_config.people().size() > 1, m_platform.now(),
                                                QTimeZone::systemTimeZone());
    if (!text.isEmpty())
        m_platform.copyText(text);
}

// Turns a relative step into an index in the configured order. For example, with the profile at
// index 2 and offset -1 this calls moveTo(id, 1). An unknown id does nothing, and range checks are
// left to the store.
void ProfileActions::moveBy(const QString& id, int offset)
{
    const QList<Profile> people = m_config.people();
    for (qsizetype i = 0; i < people.size(); ++i) {
        if (people[i].id == id) {
            moveTo(id, int(i) + offset);
            return;
        }
    }
}

void ProfileActions::moveTo(const QString& id, int index)
{
    // A failed move is only logged; the user gets no notice.
    if (const std::optional<StoreError> error = m_store.move(id, index))
        qCWarning(hubLog).noquote() << "[Hub] moving a profile failed: " + error->description;
}

void ProfileActions::promptRename(const QString& id)
{
    const std::optional<Profile> profile = m_store.find(id);
    if (!profile)
        return;
    // The prompt's action runs later, when the user saves. The guard drops it if this object is
    // gone by then.
    QPointer<ProfileActions> self(this);
    PromptRequest request;
    request.title = Loc::t(u"Rename this profile"_s);
    request.message = Loc::t(u"The name used in the sidebar. The folder keeps its name."_s);
    request.button = Loc::t(u"Save"_s);
    request.initial = profile->name;
    request.action = [self, id](const QString& text) {
        if (!self)
            return;
        if (const std::optional<StoreError> error = self->m_store.rename(id, text)) {
            qCWarning(hubLog).noquote() << "[Hub] Rename failed: " + error->description;
            self->m_sheets.setNotice(Notice{.text = Loc::t(u"Couldn't rename the profile."_s), .warning = true});
            return;
        }
        // A forced pass makes the new name show without waiting for the next tick.
        self->m_pass.forceRefresh();
    };
    m_sheets.setPrompt(request);
}

void ProfileActions::confirmRemove(const QString& id)
{
    const std::optional<Profile> profile = m_store.find(id);
    if (!profile)
        return;
    // The last profile can never be removed. The user gets an explanation with a single OK whose
    // action does nothing.
    if (m_config.people().size() == 1) {
        ConfirmRequest request;
        request.title = Loc::t(u"Keep at least one profile"_s);
        request.message = Loc::t(u"The Hub needs one profile to back up into. Please add another profile first."_s);
        request.button = u"OK"_s;
        request.action = [] {};
        m_sheets.setConfirm(request);
        return;
    }
    const QString possessive = ProfileText::possessive(profile->name);
    QPointer<ProfileActions> self(this);
    ConfirmRequest request;
    // A name that is blank after trimming spaces and tabs gets the generic title instead of a
    // possessive one.
    request.title = HubText::trimSpacesAndTabs(profile->name).isEmpty()
                        ? Loc::t(u"Remove this profile?"_s)
                        : Loc::tf(u"Remove {0} profile?"_s, possessive);
    request.message = Loc::tf(u"Every phone that is paired with this profile will stop backing up to this computer.\n\n"
                              u"Nothing is deleted. The folder and everything in it stay exactly where they are:\n"
                              u"{0}\n\nYou can add the profile back by clicking Add a profile and choosing the "
                              u"folder listed above."_s,
                              profile->folder);
    request.button = Loc::t(u"Remove Profile"_s);
    // The possessive is worked out now, so the notice after removal still names the profile as it
    // was.
    request.action = [self, id, possessive] {
        if (self)
            self->removeProfile(id, possessive);
    };
    m_sheets.setConfirm(request);
}

QCoro::Task<> ProfileActions::removeProfile(QString id, QString possessive)
{
    // The store removal is awaited, so this object may be destroyed meanwhile; nothing after the
    // await runs without it.
    QPointer<ProfileActions> self(this);
    QCoro::Task<std::optional<StoreError>> removing = m_store.remove(id);
    const std::optional<StoreError> error = co_await removing;
    if (!self)
        co_return;
    if (error) {
        qCWarning(hubLog).noquote() << "[Hub] Remove failed: " + error->description;
        m_sheets.setNotice(Notice{.text = Loc::t(u"Couldn't remove the profile."_s), .warning = true});
        co_return;
    }
    // The selection is cleared before the refresh, so it never points at a profile that no longer
    // exists.
    if (m_selection.selectedId() == id)
        m_selection.setSelectedId(std::nullopt);
    m_pass.forget(id);
    m_sheets.show(Notice{.text = Loc::tf(u"Removed {0} profile. The photos are still in the folder."_s, possessive)});
    // The refresh comes last, after the selection is cleared and the pass has forgotten the id.
    m_pass.forceRefresh();
}

void ProfileActions::promptRenamePhone(const PairedPhone& phone, const QString& profileId)
{
    // Only a profile whose row has a target can rename a phone; a target exists only when the
    // access key was read. The target is copied at prompt time and used when the user saves.
    const RefreshPass::RowMap rows = m_pass.rows();
    const auto found = rows.constFind(profileId);
    if (found == rows.cend() || !found->target)
        return;
    QPointer<ProfileActions> self(this);
    PromptRequest request;
    request.title = Loc::t(u"Name this phone"_s);
    request.message = Loc::tf(u"A name helps you tell this phone from others. Leave it empty to use \"{0}\"."_s,
                              phone.reportedName);
    request.button = Loc::t(u"Save"_s);
    // The field starts empty unless the phone has a custom name. Saving it empty falls back to the
    // name the phone reports, as the message says.
    request.initial = phone.hasCustomName ? phone.name : QString();
    request.action = [self, phoneId = phone.id, name = phone.name, target = *found->target](const QString& text) {
        if (self)
            self->renamePhone(phoneId, name, text, target);
    };
    m_sheets.setPrompt(request);
}

QCoro::Task<> ProfileActions::renamePhone(QString phoneId, QString phoneName, QString text, HubTarget target)
{
    QPointer<ProfileActions> self(this);
    // `phoneName` is the name shown when the prompt opened and is used only for the failure
    // notice. The pass is refreshed whether or not the rename was accepted.
    QCoro::Task<bool> renaming = HubClient::renamePhone(phoneId, text, target);
    const bool accepted = co_await renaming;
    if (!self)
        co_return;
    if (!accepted)
        m_sheets.setNotice(Notice{.text = Loc::tf(u"Couldn't rename {0}"_s, phoneName), .warning = true});
    m_pass.forceRefresh();
}

void ProfileActions::confirmRemovePhone(const PairedPhone& phone, const QString& profileId)
{
    // Same guard as the rename: without a target for the profile, no confirmation is shown.
    const RefreshPass::RowMap rows = m_pass.rows();
    const auto found = rows.constFind(profileId);
    if (found == rows.cend() || !found->target)
        return;
    QPointer<ProfileActions> self(this);
    ConfirmRequest request;
    request.title = Loc::tf(u"Remove {0}?"_s, phone.name);
    request.message = Loc::t(u"Its photos stay on this computer. Use this to clear out old entries, such as the ones "
                             u"left each time the Pelorin app is reinstalled. A phone that's still paired will "
                             u"reappear the next time it backs up."_s);
    request.button = Loc::t(u"Remove"_s);
    request.action = [self, phoneId = phone.id, name = phone.name, target = *found->target] {
        if (self)
            self->removePhone(phoneId, name, target);
    };
    m_sheets.setConfirm(request);
}

QCoro::Task<> ProfileActions::removePhone(QString phoneId, QString phoneName, HubTarget target)
{
    QPointer<ProfileActions> self(this);
    QCoro::Task<bool> removing = HubClient::removePhone(phoneId, target);
    const bool accepted = co_await removing;
    if (!self)
        co_return;
    // Success shows an ordinary notice that goes away by itself. A refusal sets a warning that
    // stays, and a refresh follows either way.
    if (accepted)
        m_sheets.show(Notice{.text = Loc::tf(u"Removed {0}"_s, phoneName)});
    else
        m_sheets.setNotice(Notice{.text = Loc::tf(u"Couldn't remove {0}"_s, phoneName), .warning = true});
    m_pass.forceRefresh();
}

void ProfileActions::openPhotos(const QString& id)
{
    if (const std::optional<Profile> profile = m_store.find(id))
        openLibrary(*profile);
}

void ProfileActions::openMainLibrary()
{
    openGallery(m_config.port(), m_config.apiToken());
}

QCoro::Task<> ProfileActions::openLibrary(Profile profile)
{
    QPointer<ProfileActions> self(this);
    // The key may come back empty. The gallery then opens without a ticket once the service
    // answers.
    QCoro::Task<std::optional<QString>> finding = m_pass.key(profile);
    const std::optional<QString> found = co_await finding;
    if (self)
        openGallery(profile.port, found);
}

QCoro::Task<> ProfileActions::openGallery(int port, std::optional<QString> key)
{
    QPointer<ProfileActions> self(this);
    // The timing is copied because the retry sleep below reads it right after an await, before
    // `self` is checked again.
    const HubModelTiming timing = m_timing;
    const QDeadlineTimer deadline(timing.openWait);
    bool healthy = false;
    // Polls the health check until it answers or the wait runs out. With openWait 12000 and
    // openRetry 500 this makes at most about 24 tries, fewer when each check itself takes time.
    while (self && !healthy && !deadline.hasExpired()) {
        QCoro::Task<bool> asking = HubClient::healthy(port);
        healthy = co_await asking;
        if (!healthy)
            co_await QCoro::sleepFor(timing.openRetry);
    }
    if (!self)
        co_return;
    // The browser gets a one-time ticket, never the key: an address shows in
    // process lists and stays in the browser's history.
    std::optional<QString> ticket;
    if (healthy && key) {
        QCoro::Task<std::optional<QString>> asking = HubClient::galleryTicket(HubTarget{u"127.0.0.1"_s, port, key});
        ticket = co_await asking;
        if (!self)
            co_return;
    }
    // The open fails when the service never answered, or when a key was known but no ticket came
    // back. Without a key, a healthy service still opens, without a ticket.
    if (!healthy || (key && !ticket)) {
        m_sheets.setNotice(
            Notice{.text = Loc::t(u"Couldn't open your library. Is the drive plugged in?"_s), .warning = true});
        co_return;
    }
    QString address = u"http://127.0.0.1:"_s + QString::number(port) + u"/gallery?lang="_s + Loc::current();
    if (ticket)
        address += u"&ticket="_s + *ticket;
    // StrictMode parsing rejects a malformed address; an invalid URL is silently not opened.
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid())
        m_platform.openUrl(url);
}

void ProfileActions::openFolder(const QString& path)
{
    // isDir is false for a missing path, a plain file or a folder on an unplugged drive; each of
    // these gets the warning instead.
    if (QFileInfo(path).isDir())
        m_platform.showFolder(path);
    else
        m_sheets.setNotice(
            Notice{.text = Loc::t(u"Couldn't open the folder. Is the drive plugged in?"_s), .warning = true});
}

void ProfileActions::perform(const std::optional<ProblemAction>& action, const QString& id)
{
    // No action means the problem offers nothing to do. openFolder acts only while the profile
    // still exists in the store.
    if (!action)
        return;
    switch (*action) {
    case ProblemAction::openFolder:
        if (const std::optional<Profile> profile = m_store.find(id))
            openFolder(profile->folder);
        break;
    case ProblemAction::showCode:
        m_sheets.setAddPhoneFor(id);
        break;
    }
}

void ProfileActions::showPairingCode()
{
    QStringList ids;
    // The ids keep the configured order. PairingCodeChoice decides from them, the selection and
    // whether setup finished which sheet to show, if any.
    for (const Profile& profile : m_config.people())
        ids << profile.id;
    const PairingCodeChoice choice = PairingCodeChoice::choose(ids, m_selection.selectedId(), m_config.setupCompleted());
    switch (choice.kind) {
    case PairingCodeChoice::Kind::nothing:
        break;
    case PairingCodeChoice::Kind::oneFolderCode:
        m_sheets.setOneFolderCodeShown(true);
        break;
    case PairingCodeChoice::Kind::whosePhone:
        m_sheets.setWhosePhoneShown(true);
        break;
    case PairingCodeChoice::Kind::profile:
        m_sheets.setAddPhoneFor(choice.profileId);
        break;
    }
}

void ProfileActions::showPairingCodeFor(const QString& id)
{
    // The add-phone sheet opens only for an id that is among the configured profiles; an unknown
    // id does nothing.
    for (const Profile& profile : m_config.people()) {
        if (profile.id == id) {
            m_sheets.setAddPhoneFor(id);
            return;
        }
    }
}

QCoro::Task<QString> ProfileActions::firstProfilePhoneLine()
{
    QPointer<ProfileActions> self(this);
    // Reads the phones of the main service at the configured port and token. An empty string means
    // the read failed or this object is gone.
    const HubTarget target{u"127.0.0.1"_s, m_config.port(), m_config.apiToken()};
    QCoro::Task<std::optional<QList<PairedPhone>>> reading = HubClient::phones(target);
    const std::optional<QList<PairedPhone>> phones = co_await reading;
    if (!self || !phones)
        co_return QString();
    if (phones->isEmpty())
        co_return Loc::t(u"No phone has backed up here yet"_s);

    // The phone heard from last; the earlier one in the list on a tie.
    const PairedPhone* latest = nullptr;
    std::optional<QDateTime> latestDate;
    for (const PairedPhone& phone : *phones) {
        const std::optional<QDateTime> date = phone.lastBackupAt ? phone.lastBackupAt : phone.lastSeenAt;
        if (!latest || (date && (!latestDate || *date > *latestDate))) {
            latest = &phone;
            latestDate = date;
        }
    }
    if (!latest->lastBackupAt)
        co_return latest->name;
    co_return Loc::tf(u"{0} · last backup {1}"_s, latest->name,
                      HubFormat::day(*latest->lastBackupAt, m_platform.now(), QTimeZone::systemTimeZone()));
}

QCoro::Task<std::optional<QString>> ProfileActions::confirmFirstProfile(QString name)
{
    // Returns the text of the first problem found, or nothing once the profile was added. The name
    // is checked against every configured profile.
    if (const std::optional<QString> problem = ProfileRules::nameProblem(name, m_config.people(), std::nullopt))
        co_return problem;
    const QString folder = m_config.storagePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        co_return Loc::tf(u"Couldn't find {0}. If it's on a drive that has been unplugged, plug it back in and try "
                          u"again."_s,
                          folder);

    QPointer<ProfileActions> self(this);
    // The main API token becomes the new profile's key when the folder has none yet.
    QCoro::Task<Expected<Profile, StoreError>> adding = addProfile(name, folder, m_config.apiToken());
    const Expected<Profile, StoreError> added = co_await adding;
    if (!added.ok()) {
        const StoreError& error = added.error();
        // Errors of the message kind are already worded for the user; the others are wrapped in a
        // general sentence.
        if (error.kind == StoreError::Kind::message)
            co_return error.description;
        co_return Loc::tf(u"Couldn't set up the profile: {0}"_s, error.description);
    }
    if (!self)
        co_return std::nullopt;
    // A running service was told to serve the new libraries file; one that
    // was not running starts now, with a fresh crash count. Either way it
    // starts exactly once.
    if (!m_service.state().isStartingOrRunning())
        m_service.startAfresh();
    co_return std::nullopt;
}

QCoro::Task<Expected<Profile, StoreError>> ProfileActions::addProfile(QString name, QString folder,
                                                                      std::optional<QString> keyIfNone)
{
    QPointer<ProfileActions> self(this);
    // The refresh is forced only after a successful add and only while this object still exists.
    // The result is returned either way.
    QCoro::Task<Expected<Profile, StoreError>> adding = m_store.add(name, folder, keyIfNone);
    Expected<Profile, StoreError> added = co_await adding;
    if (self && added.ok())
        m_pass.forceRefresh();
    co_return added;
}
