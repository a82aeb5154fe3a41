// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Expected.h"
#include "HubModelPlatform.h"
#include "HubModelTiming.h"
#include "HubTarget.h"
#include "PairedPhone.h"
#include "Profile.h"
#include "ProfileProblem.h"
#include "StoreError.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class ConfigStore;
class ProfilesStore;
class RefreshPass;
class SelectionState;
class ServiceControl;
class SheetState;

// The user's actions on profiles and phones. Those that need a word first
// ask it through the sheets' `confirm` or `prompt`; outcomes are told in
// their `notice`. After a change the refresh pass reads again at once.
//
// Main thread only. The dialogs' actions and its jobs hold it weakly: one
// that runs after it is gone does nothing.
class ProfileActions : public QObject {
    Q_OBJECT

public:
    ProfileActions(ConfigStore& config, ProfilesStore& store, ServiceControl& service, RefreshPass& pass,
                   SheetState& sheets, SelectionState& selection, HubModelPlatform platform, HubModelTiming timing,
                   QObject* parent = nullptr);

    // Puts the feed on the clipboard as text; an empty feed changes nothing.
    void copyActivity();
    // Moves a profile by `offset` places, or to `index`; the store keeps it
    // in the list. Failures reach only the log.
    void moveBy(const QString& id, int offset);
    void moveTo(const QString& id, int index);
    // Sets `prompt` or `confirm` to the dialog of the action; nothing for a
    // profile that is not in the list.
    void promptRename(const QString& id);
    void confirmRemove(const QString& id);
    // Nothing when the profile's service was not reached at the last pass.
    void promptRenamePhone(const PairedPhone& phone, const QString& profileId);
    void confirmRemovePhone(const PairedPhone& phone, const QString& profileId);
    // Opens the profile's web gallery once its service answers (waiting up
    // to 12 s, e.g. while it restarts); a warning if it never does.
    void openPhotos(const QString& id);
    // The same for the main library, the one served before any profile.
    void openMainLibrary();
    // Shows the folder in the file manager, or warns that it is missing.
    void openFolder(const QString& path);
    // A problem's button; none does nothing.
    void perform(const std::optional<ProblemAction>& action, const QString& id);
    // Opens the pairing code that fits the profiles and the selection.
    void showPairingCode();
    void showPairingCodeFor(const QString& id);
    // The phone that backs up into the main library, for the first-profile
    // sheet: "Ana's phone · last backup today", "No phone has backed up here
    // yet", or empty when the list cannot be read.
    QCoro::Task<QString> firstProfilePhoneLine();
    // Makes a profile called `name` in `folder` (see ProfilesStore::add) and
    // reads the rows again: every way of adding a profile comes here.
    QCoro::Task<Expected<Profile, StoreError>> addProfile(QString name, QString folder,
                                                          std::optional<QString> keyIfNone = std::nullopt);
    // Makes the main library the first profile called `name` and has the
    // service serve it. Nothing on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> confirmFirstProfile(QString name);

private:
    QCoro::Task<> removeProfile(QString id, QString possessive);
    QCoro::Task<> renamePhone(QString phoneId, QString phoneName, QString text, HubTarget target);
    QCoro::Task<> removePhone(QString phoneId, QString phoneName, HubTarget target);
    QCoro::Task<> openLibrary(Profile profile);
    QCoro::Task<> openGallery(int port, std::optional<QString> key);

    ConfigStore& m_config;
    ProfilesStore& m_store;
    ServiceControl& m_service;
    RefreshPass& m_pass;
    SheetState& m_sheets;
    SelectionState& m_selection;
    HubModelPlatform m_platform;
    HubModelTiming m_timing;
};
