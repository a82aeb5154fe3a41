// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ConfigStore.h"
#include "Expected.h"
#include "Profile.h"
#include "StoreError.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// Adds, renames, removes and reorders profiles, keeping three things in
// step: the list in the configuration (config.json), the libraries file that
// tells the backup service what to serve, and each new folder's access key.
// Its only state is in the configuration. Main thread; the slow steps run in
// background jobs that are awaited.
class ProfilesStore : public QObject {
    Q_OBJECT

public:
    // `librariesURL` defaults to libraries.json beside the configuration file.
    explicit ProfilesStore(ConfigStore& config, QString librariesURL = {}, QObject* parent = nullptr);

    ConfigStore& config() const { return m_config; }
    QString librariesURL() const { return m_librariesURL; }

    // Whether a TCP port can be bound now; the default binds 0.0.0.0.
    using PortTest = std::function<bool(int port)>;
    void setPortIsFree(PortTest test) { m_portIsFree = std::move(test); }
    static bool portIsFreeByBind(int port);

    // The Hub's own folders, where no library may live.
    QStringList programFolders() const { return m_programFolders; }
    void setProgramFolders(QStringList folders) { m_programFolders = std::move(folders); }

    // Setup is complete but there is no profile yet.
    bool needsFirstProfile() const;
    std::optional<Profile> find(const QString& id) const;
    // The later of the global and the profile's clearing time, when either is set.
    std::optional<QDateTime> clearedAt(const QString& id) const;
    // Clears one profile's activity feed, or every profile's without an id,
    // as of `now` (whole seconds), and saves.
    void clearActivity(const std::optional<QString>& id, const QDateTime& now);
    // A folder for a new profile called `name`.
    QString suggestedFolder(const QString& name) const;

    // Every change below is saved to config.json and written to the
    // libraries file; when either cannot be written, the change is put back
    // in memory and in config.json and the error is returned ("Couldn't save
    // your settings." for config.json), so the two files never disagree.

    // Checks the name and folder, makes the folder and its key (`keyIfNone`
    // is stored when the folder has no key yet), picks an id and a port,
    // appends the profile and saves. The first profile also becomes the
    // service's main library. The folder and its key stay when the profile
    // cannot be saved.
    QCoro::Task<Expected<Profile, StoreError>> add(QString name, QString folder,
                                                   std::optional<QString> keyIfNone = std::nullopt);
    // Nothing on success.
    std::optional<StoreError> rename(const QString& id, const QString& name);
    // Takes the profile out of the list (its folder stays on disk); the first
    // remaining profile becomes the main library when its key can be read.
    // Nothing on success.
    QCoro::Task<std::optional<StoreError>> remove(QString id);
    // Moves the profile to `index`, limited to the list; nothing is written
    // when the position does not change. Nothing on success.
    std::optional<StoreError> move(const QString& id, int index);

    // Writes the libraries file from the profiles as they are, as the Hub
    // does when it starts; this store is the file's only writer. Nothing on
    // success, else the reason.
    std::optional<QString> writeLibraries() const;

    // The first port from base + 101 to base + 399 (never above 65534) that
    // no profile uses and that can be bound now.
    Expected<int, StoreError> nextFreePort() const;
    // "p" and 8 random lowercase hexadecimal digits, not in `existing`.
    static QString newId(const QSet<QString>& existing);
    // Where a new profile's folder goes: `last` when it is not blank, else
    // the last profile's parent folder, else `first`.
    static QString suggestedParent(const std::optional<QString>& last, const QList<Profile>& people,
                                   const QString& first);

Q_SIGNALS:
    // After every change that was saved and written to the libraries file
    // (an add, a rename, a removal, a move): a running backup service is
    // told to serve the file again (see serveChangedLibraries).
    void changed();

private:
    // What the store changes in the configuration.
    struct Snapshot {
        QList<Profile> people;
        QString storagePath;
        QString apiToken;
        std::optional<QString> lastProfileParent;
    };
    Snapshot snapshot() const;
    void putBack(const Snapshot& before);

    // Saves the configuration and writes the libraries file, and announces
    // the change; when either write fails, puts `before` back (saving it
    // again when config.json already took the change) and says why.
    std::optional<StoreError> commit(const Snapshot& before);

    ConfigStore& m_config;
    QString m_librariesURL;
    PortTest m_portIsFree;
    QStringList m_programFolders;
};
