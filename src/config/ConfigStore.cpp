// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ConfigStore.h"

#include "AtomicFile.h"
#include "ConfigPersisted.h"
#include "HubLog.h"
#include "HubPaths.h"
#include "LanAddresses.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <array>
#include <cerrno>
#include <sys/random.h>

namespace {

// config.json holds the main access key: only its owner may read it.
constexpr mode_t configMode = 0600;

} // namespace

ConfigStore::ConfigStore(QString fileURL, QString defaultStorage, std::function<QString()> addressProvider,
                         QObject* parent)
    : QObject(parent)
    , m_fileURL(std::move(fileURL))
    , m_addressProvider(std::move(addressProvider))
{
    // Loading comes first, so the token check sees the file's token. When there is none, a new
    // token is made and saved at once. If saves are held back, save() only logs, and the new token
    // lasts only for this run.
    load(defaultStorage);
    if (m_apiToken.isEmpty()) {
        m_apiToken = generateToken();
        save();
    }
}

ConfigStore& ConfigStore::shared()
{
    // A function-local static, so the store is built on the first call and lives until the process
    // exits.
    static ConfigStore store(configFileURL(), defaultStoragePath(), [] { return lanIPv4(); });
    return store;
}

QString ConfigStore::configFileURL()
{
    return HubPaths::hubFolder() + QStringLiteral("/config.json");
}

QString ConfigStore::defaultStoragePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Pelorin");
}

void ConfigStore::load(const QString& defaultStorage)
{
    // A save cut short by a crash left its temporary copy, key included.
    AtomicFile::removeStale(m_fileURL);
    Persisted record;
    QFile file(m_fileURL);
    const bool opened = file.open(QIODevice::ReadOnly);
    // There are three cases. An opened file is read. A file that exists but cannot be opened (for
    // example, because of permissions) makes saves refused. A missing file silently gives the
    // defaults.
    if (opened || QFileInfo::exists(m_fileURL)) {
        const QByteArray bytes = opened ? file.readAll() : QByteArray();
        // A read error after a successful open counts as unreadable, the same as a failed open.
        if (!opened || file.error() != QFileDevice::NoError) {
            // Not a missing file: it may hold the user's settings and
            // profiles, so this run works on defaults and leaves it alone.
            m_saveRefusal = m_fileURL + QStringLiteral(" could not be read; it is not written over");
            qCWarning(hubLog).noquote() << "[ConfigStore] cannot read config:" << file.errorString();
        } else if (const std::optional<Persisted> decoded = Persisted::decode(bytes)) {
            record = *decoded;
        } else {
            // The record stays default, so the file's settings are not used this run. The next
            // save replaces the file only if keepAside managed to write a copy.
            keepAside(bytes);
        }
    }

    m_port = record.port.value_or(3000);
    m_storagePath = record.storagePath.value_or(defaultStorage);
    // An empty token here makes the constructor create and save one.
    m_apiToken = record.apiToken.value_or(QString());
    m_launchAtLogin = record.launchAtLogin.value_or(false);
    m_setupCompleted = record.setupCompleted.value_or(false);
    m_keepAwakeWhenPluggedIn = record.keepAwakeWhenPluggedIn.value_or(true);
    m_autoCheckUpdates = record.autoCheckUpdates.value_or(true);
    m_autoInstallUpdates = record.autoInstallUpdates.value_or(false);
    m_people = record.people.value_or(QList<Profile>());
    m_activityClearedAt = record.activityClearedAt;
    m_lastProfileParent = record.lastProfileParent;
}

void ConfigStore::keepAside(const QByteArray& bytes)
{
    // The file may be the user's own edit with one mistake in it: keep a copy
    // before the next save replaces it.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // For example, "config.json.broken-20240501T183000Z". Further copies in the same second get
    // "-2" to "-9" added.
    const QString base = m_fileURL + QStringLiteral(".broken-") + stamp;
    QString error;
    for (int copy = 1; copy <= 9; ++copy) {
        const QString aside = copy == 1 ? base : base + QLatin1Char('-') + QString::number(copy);
        const AtomicFile::Result result = AtomicFile::writeNew(aside, bytes, configMode);
        if (result.ok()) {
            qCWarning(hubLog).noquote() << "[ConfigStore] config did not decode; kept it as" << aside;
            return;
        }
        error = result.error;
        // Only a name that is already taken moves on to the next name; any other write failure
        // stops trying. After nine taken names, the last error is the one reported.
        if (result.status != AtomicFile::Status::exists)
            break;
    }
    // Setting a refusal here makes save() leave the file alone for the rest of the run.
    m_saveRefusal = m_fileURL + QStringLiteral(" did not decode and could not be kept aside (") + error
        + QStringLiteral("); it is not written over");
    qCWarning(hubLog).noquote() << "[ConfigStore]" << m_saveRefusal;
}

ConfigStore::Persisted ConfigStore::persisted() const
{
    // Every field is set, so encode writes every key. The only exceptions are the two optionals
    // when they are empty.
    Persisted record;
    record.port = m_port;
    record.storagePath = m_storagePath;
    record.apiToken = m_apiToken;
    record.launchAtLogin = m_launchAtLogin;
    record.setupCompleted = m_setupCompleted;
    record.keepAwakeWhenPluggedIn = m_keepAwakeWhenPluggedIn;
    record.autoCheckUpdates = m_autoCheckUpdates;
    record.autoInstallUpdates = m_autoInstallUpdates;
    record.people = m_people;
    record.activityClearedAt = m_activityClearedAt;
    record.lastProfileParent = m_lastProfileParent;
    return record;
}

bool ConfigStore::save()
{
    // A refusal skips the write but is logged and returned the same way as a failed write.
    QString error = m_saveRefusal;
    if (error.isEmpty()) {
        const AtomicFile::Result result = AtomicFile::write(m_fileURL, persisted().encode(), configMode);
        if (result.ok())
            return true;
        error = result.error;
    }
    qCWarning(hubLog).noquote() << "[ConfigStore] failed to save config: " + error;
    return false;
}

QString ConfigStore::serverURLString() const
{
    return QStringLiteral("http://") + m_addressProvider() + QLatin1Char(':') + QString::number(m_port);
}

QString ConfigStore::generateToken()
{
    std::array<unsigned char, 32> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may fill only part of the buffer or be interrupted. The loop asks again for
        // the rest until 32 bytes are filled. Any other error, or a zero return, stops it.
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += size_t(got);
    }
    // When getrandom came up short, all 32 bytes are drawn again from QRandomGenerator::system(),
    // not just the missing tail.
    if (filled < bytes.size()) {
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(QRandomGenerator::system()->bounded(256));
    }
    // toHex turns the 32 bytes into 64 lowercase hexadecimal digits.
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex());
}

QString ConfigStore::lanIPv4()
{
    // value(0, fallback) gives the loopback address when the list is empty.
    return lanIPv4s().value(0, QStringLiteral("127.0.0.1"));
}

QStringList ConfigStore::lanIPv4s()
{
    return LanAddresses::usable(LanAddresses::systemEntries());
}

template <typename T>
void ConfigStore::update(T& field, const T& value, void (ConfigStore::*signal)())
{
    // An equal value emits nothing. Otherwise the field's own signal comes first, then changed(),
    // so changed() always follows a specific signal.
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

void ConfigStore::setPort(int port)
{
    update(m_port, port, &ConfigStore::portChanged);
}

void ConfigStore::setStoragePath(const QString& path)
{
    update(m_storagePath, path, &ConfigStore::storagePathChanged);
}

void ConfigStore::setApiToken(const QString& token)
{
    update(m_apiToken, token, &ConfigStore::apiTokenChanged);
}

void ConfigStore::setLaunchAtLogin(bool on)
{
    update(m_launchAtLogin, on, &ConfigStore::launchAtLoginChanged);
}

void ConfigStore::setSetupCompleted(bool completed)
{
    update(m_setupCompleted, completed, &ConfigStore::setupCompletedChanged);
}

void ConfigStore::setKeepAwakeWhenPluggedIn(bool on)
{
    update(m_keepAwakeWhenPluggedIn, on, &ConfigStore::keepAwakeWhenPluggedInChanged);
}

void ConfigStore::setAutoCheckUpdates(bool on)
{
    update(m_autoCheckUpdates, on, &ConfigStore::autoCheckUpdatesChanged);
}

void ConfigStore::setAutoInstallUpdates(bool on)
{
    update(m_autoInstallUpdates, on, &ConfigStore::autoInstallUpdatesChanged);
}

void ConfigStore::setPeople(const QList<Profile>& people)
{
    // The lists are compared profile by profile, so reordering the same profiles counts as a
    // change and is announced.
    update(m_people, people, &ConfigStore::peopleChanged);
}

void ConfigStore::setActivityClearedAt(const std::optional<QDateTime>& date)
{
    update(m_activityClearedAt, date, &ConfigStore::activityClearedAtChanged);
}

void ConfigStore::setLastProfileParent(const std::optional<QString>& folder)
{
    update(m_lastProfileParent, folder, &ConfigStore::lastProfileParentChanged);
}
