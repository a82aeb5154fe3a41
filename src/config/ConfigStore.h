// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Profile.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Every setting the Hub keeps between runs and the ordered list of profiles,
// read from and written to config.json. Setting a property does not save:
// the code that changes settings calls save() itself. Lives on the main thread.
class ConfigStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString storagePath READ storagePath WRITE setStoragePath NOTIFY storagePathChanged)
    Q_PROPERTY(QString apiToken READ apiToken WRITE setApiToken NOTIFY apiTokenChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool setupCompleted READ setupCompleted WRITE setSetupCompleted NOTIFY setupCompletedChanged)
    Q_PROPERTY(bool keepAwakeWhenPluggedIn READ keepAwakeWhenPluggedIn WRITE setKeepAwakeWhenPluggedIn
                   NOTIFY keepAwakeWhenPluggedInChanged)
    Q_PROPERTY(bool autoCheckUpdates READ autoCheckUpdates WRITE setAutoCheckUpdates NOTIFY autoCheckUpdatesChanged)
    Q_PROPERTY(bool autoInstallUpdates READ autoInstallUpdates WRITE setAutoInstallUpdates
                   NOTIFY autoInstallUpdatesChanged)
    Q_PROPERTY(QList<Profile> people READ people WRITE setPeople NOTIFY peopleChanged)
    Q_PROPERTY(std::optional<QDateTime> activityClearedAt READ activityClearedAt WRITE setActivityClearedAt
                   NOTIFY activityClearedAtChanged)
    Q_PROPERTY(std::optional<QString> lastProfileParent READ lastProfileParent WRITE setLastProfileParent
                   NOTIFY lastProfileParentChanged)
    Q_PROPERTY(bool savesHeldBack READ savesHeldBack CONSTANT)

public:
    // The file's record: each setting as read, or none when the file lacks it.
    struct Persisted;

    // Loads `fileURL`. A missing file or one that does not decode gives the
    // defaults, `defaultStorage` as the storage path; a file that does not
    // decode is first kept aside as "<file>.broken-<UTC time>". A file that
    // exists but cannot be read gives the defaults too, and is never written
    // over by this store. Without a token a new one is made and saved at once.
    // Stale temporary files of earlier saves (AtomicFile::removeStale) go.
    ConfigStore(QString fileURL, QString defaultStorage, std::function<QString()> addressProvider,
                QObject* parent = nullptr);

    // The one store of the process, loaded from configFileURL() on first use
    // (which must be on the main thread).
    static ConfigStore& shared();

    // <Hub folder>/config.json.
    static QString configFileURL();
    // The user's pictures folder + "/Pelorin".
    static QString defaultStoragePath();

    // A new random token: 64 lowercase hexadecimal digits. Any thread.
    static QString generateToken();
    // The first usable LAN IPv4 address, or "127.0.0.1". Any thread.
    static QString lanIPv4();
    // Every usable LAN IPv4 address, in interface order, without duplicates;
    // possibly empty. Any thread.
    static QStringList lanIPv4s();

    // Writes the settings to fileURL() (mode 0600, atomically). A failure is
    // logged and leaves the values in memory; returns whether it was saved.
    bool save();

    // The file at fileURL() could not be read (or did not decode and could
    // not be kept aside), so this run works on defaults and save() never
    // writes it. Decided at load, for the whole run: a save after the file
    // became readable again would replace the user's settings with defaults.
    bool savesHeldBack() const { return !m_saveRefusal.isEmpty(); }

    QString fileURL() const { return m_fileURL; }
    // "http://<address>:<port>", the address from the address provider.
    QString serverURLString() const;

    int port() const { return m_port; }
    QString storagePath() const { return m_storagePath; }
    QString apiToken() const { return m_apiToken; }
    bool launchAtLogin() const { return m_launchAtLogin; }
    bool setupCompleted() const { return m_setupCompleted; }
    bool keepAwakeWhenPluggedIn() const { return m_keepAwakeWhenPluggedIn; }
    // Whether the Hub looks for a newer version of itself once a day.
    bool autoCheckUpdates() const { return m_autoCheckUpdates; }
    // Whether a newer version found by that check is installed without asking.
    bool autoInstallUpdates() const { return m_autoInstallUpdates; }
    QList<Profile> people() const { return m_people; }
    // When the user last cleared the activity feed of all profiles.
    std::optional<QDateTime> activityClearedAt() const { return m_activityClearedAt; }
    // The folder in which the last added profile's folder was made.
    std::optional<QString> lastProfileParent() const { return m_lastProfileParent; }

    void setPort(int port);
    void setStoragePath(const QString& path);
    void setApiToken(const QString& token);
    void setLaunchAtLogin(bool on);
    void setSetupCompleted(bool completed);
    void setKeepAwakeWhenPluggedIn(bool on);
    void setAutoCheckUpdates(bool on);
    void setAutoInstallUpdates(bool on);
    void setPeople(const QList<Profile>& people);
    void setActivityClearedAt(const std::optional<QDateTime>& date);
    void setLastProfileParent(const std::optional<QString>& folder);

Q_SIGNALS:
    void portChanged();
    void storagePathChanged();
    void apiTokenChanged();
    void launchAtLoginChanged();
    void setupCompletedChanged();
    void keepAwakeWhenPluggedInChanged();
    void autoCheckUpdatesChanged();
    void autoInstallUpdatesChanged();
    void peopleChanged();
    void activityClearedAtChanged();
    void lastProfileParentChanged();
    // After any of the signals above.
    void changed();

private:
    void load(const QString& defaultStorage);
    void keepAside(const QByteArray& bytes);
    Persisted persisted() const;
    // Sets `field` and announces it, when `value` differs.
    template <typename T>
    void update(T& field, const T& value, void (ConfigStore::*signal)());

    QString m_fileURL;
    std::function<QString()> m_addressProvider;
    // Why save() must not write the file, when it must not.
    QString m_saveRefusal;

    int m_port = 3000;
    QString m_storagePath;
    QString m_apiToken;
    bool m_launchAtLogin = false;
    bool m_setupCompleted = false;
    bool m_keepAwakeWhenPluggedIn = true;
    bool m_autoCheckUpdates = true;
    bool m_autoInstallUpdates = false;
    QList<Profile> m_people;
    std::optional<QDateTime> m_activityClearedAt;
    std::optional<QString> m_lastProfileParent;
};
