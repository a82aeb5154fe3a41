// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfilesStore.h"

#include "AtomicFile.h"
#include "FolderKeys.h"
#include "FolderPaths.h"
#include "HubText.h"
#include "LibrariesFile.h"
#include "Loc.h"
#include "ProfileRules.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The answer when the store went away while a background step ran.
StoreError storeClosed()
{
    // Kind::file, so StoreError::folderText shows this reason after "Couldn't set up that
    // folder:".
    return StoreError::file(QStringLiteral("the profiles store was closed"));
}

} // namespace

// An empty librariesURL falls back to the file beside the configuration; the port test is a real
// bind until setPortIsFree replaces it.
ProfilesStore::ProfilesStore(ConfigStore& config, QString librariesURL, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_librariesURL(librariesURL.isEmpty()
                         ? LibrariesFile::pathBeside(config.fileURL())
                         : std::move(librariesURL))
    , m_portIsFree(&ProfilesStore::portIsFreeByBind)
    , m_programFolders(ProfileRules::programFolders())
{
    // The file is never read back; this is where a write cut short by a
    // crash is cleared away.
    AtomicFile::removeStale(m_librariesURL);
}

bool ProfilesStore::portIsFreeByBind(int port)
{
    // SOCK_CLOEXEC keeps the probe socket out of any child process started before it is closed.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket that cannot be made counts as a taken port, so nextFreePort moves on to the next
    // candidate.
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // A bind on all IPv4 addresses succeeds only when nothing holds the port. The socket is closed
    // at once, so the port can be taken again before the service binds it.
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(quint16(port));
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

bool ProfilesStore::needsFirstProfile() const
{
    // This is false before setup is complete, even when there are no profiles.
    return m_config.setupCompleted() && m_config.people().isEmpty();
}

std::optional<Profile> ProfilesStore::find(const QString& id) const
{
    for (const Profile& profile : m_config.people()) {
        if (profile.id == id)
            return profile;
    }
    return std::nullopt;
}

std::optional<QDateTime> ProfilesStore::clearedAt(const QString& id) const
{
    // The global time is the starting value, and the profile's own time wins only when it is
    // later. With a global 10:00, a profile time of 09:00 gives 10:00 and 11:00 gives 11:00. An
    // unknown id gives the global time alone.
    std::optional<QDateTime> result = m_config.activityClearedAt();
    const std::optional<Profile> profile = find(id);
    if (profile && profile->activityClearedAt && (!result || *profile->activityClearedAt > *result))
        result = profile->activityClearedAt;
    return result;
}

void ProfilesStore::clearActivity(const std::optional<QString>& id, const QDateTime& now)
{
    // The file keeps whole seconds; so does memory, so a reload changes nothing.
    const QDateTime second = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
    if (id) {
        QList<Profile> people = m_config.people();
        for (Profile& profile : people) {
            // An unknown id changes no profile, but the configuration is still saved.
            if (profile.id == *id)
                profile.activityClearedAt = second;
        }
        m_config.setPeople(people);
    } else {
        // Without an id only the global time moves, and clearedAt weighs it against each profile's
        // own time.
        m_config.setActivityClearedAt(second);
    }
    // This goes straight to save, not through commit: there is no snapshot, no libraries file
    // write and no changed signal.
    m_config.save();
}

QString ProfilesStore::suggestedFolder(const QString& name) const
{
    const QString parent = suggestedParent(m_config.lastProfileParent(), m_config.people(),
                                           ConfigStore::defaultStoragePath());
    return FolderPaths::join(parent, FolderPaths::folderName(name));
}

QString ProfilesStore::suggestedParent(const std::optional<QString>& last, const QList<Profile>& people,
                                       const QString& first)
{
    // A value made only of spaces and tabs counts as blank and falls through.
    if (last && !HubText::trimSpacesAndTabs(*last).isEmpty())
        return *last;
    if (!people.isEmpty()) {
        // This is the last profile in list order, which move can change. An empty parent falls
        // through to `first`.
        const QString parent = FolderPaths::parentOf(people.last().folder);
        if (!parent.isEmpty())
            return parent;
    }
    return first;
}

QString ProfilesStore::newId(const QSet<QString>& existing)
{
    // The loop repeats only when the id is already taken, which is rare among 2^32 values.
    for (;;) {
        // A 32-bit random value is written in base 16 and padded with zeros to 8 digits, so 0x1a2b
        // becomes "p00001a2b".
        const QString id = QStringLiteral("p%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        if (!existing.contains(id))
            return id;
    }
}

Expected<int, StoreError> ProfilesStore::nextFreePort() const
{
    const int base = m_config.port();
    // The base port counts as used along with every profile's port, so none of them is handed out
    // twice.
    QSet<int> used{base};
    for (const Profile& profile : m_config.people())
        used.insert(profile.port);
    // With base 8080 the candidates are 8181 to 8479. With base 65500 the first candidate, 65601,
    // is already above 65534, so none is tried and the error is returned.
    for (int candidate = base + 101; candidate <= base + 399 && candidate <= 65534; ++candidate) {
        if (!used.contains(candidate) && m_portIsFree(candidate))
            return candidate;
    }
    return StoreError::message(Loc::t(QStringLiteral("No free port for this profile's folder.")));
}

QCoro::Task<Expected<Profile, StoreError>> ProfilesStore::add(QString name, QString folder,
                                                              std::optional<QString> keyIfNone)
{
    // The trimmed name is both checked and stored.
    const QString trimmed = name.trimmed();
    if (const auto problem = ProfileRules::nameProblem(trimmed, m_config.people(), std::nullopt))
        co_return StoreError::message(*problem);
    if (const auto problem = ProfileRules::folderProblem(folder, m_config.people(), std::nullopt, m_programFolders))
        co_return StoreError::message(*problem);
    // The folder is checked as given; the normalised form is what gets created and stored.
    const QString normalized = FolderPaths::normalize(folder);

    // The QPointer goes null if the store is deleted during the await, so `this` is not touched
    // afterwards.
    QPointer<ProfilesStore> self(this);
    // Awaited from a named variable: g++ 12 corrupts the heap when the
    // future of a capturing job is awaited as a temporary.
    QFuture<Expected<QString, KeyError>> job = QtConcurrent::run([normalized, keyIfNone]() -> Expected<QString, KeyError> {
        // If the folder cannot be made, that becomes a file-kind KeyError, which StoreError::key
        // keeps as Kind::file.
        if (const std::optional<QString> reason = FolderPaths::make(normalized))
            return KeyError{KeyError::Kind::file, *reason};
        return FolderKeys::ensureKey(normalized, keyIfNone);
    });
    const Expected<QString, KeyError> key = co_await job;
    // No member may be used after a deleted store, so this check comes before anything else.
    if (!self)
        co_return storeClosed();
    if (!key.ok())
        co_return StoreError::key(key.error());

    // The list is read after the await, so ids of profiles added in the meantime are avoided too.
    QList<Profile> people = m_config.people();
    QSet<QString> ids;
    for (const Profile& profile : people)
        ids.insert(profile.id);
    // A failure here returns after the folder and key were already made; they stay on disk.
    const Expected<int, StoreError> port = nextFreePort();
    if (!port.ok())
        co_return port.error();

    // The snapshot is taken before any setter, so commit can restore all four fields.
    const Snapshot before = snapshot();
    const Profile profile{newId(ids), trimmed, normalized, port.value(), std::nullopt};
    people.append(profile);
    m_config.setPeople(people);
    m_config.setLastProfileParent(FolderPaths::parentOf(normalized));
    // Only the first profile sets the storage path and API token, which makes its folder the main
    // library.
    if (people.size() == 1) {
        m_config.setStoragePath(normalized);
        m_config.setApiToken(key.value());
    }
    if (std::optional<StoreError> error = commit(before))
        co_return *error;
    co_return profile;
}

std::optional<StoreError> ProfilesStore::rename(const QString& id, const QString& name)
{
    QList<Profile> people = m_config.people();
    const auto found = std::find_if(people.begin(), people.end(), [&id](const Profile& p) { return p.id == id; });
    if (found == people.end())
        return StoreError::message(Loc::t(QStringLiteral("That profile isn't set up.")));
    // Passing `id` as the exception lets a profile keep its own name or change its case, for
    // example "Ana" to "ana".
    if (const auto problem = ProfileRules::nameProblem(name, people, id))
        return StoreError::message(*problem);
    const Snapshot before = snapshot();
    // The name is trimmed only when stored; the check above gets it as typed.
    found->name = name.trimmed();
    m_config.setPeople(people);
    return commit(before);
}

QCoro::Task<std::optional<StoreError>> ProfilesStore::remove(QString id)
{
    // This takes the list by value and returns a copy without the profile, so it can be applied
    // once before the await and again after it.
    const auto withoutIt = [&id](QList<Profile> people) {
        people.removeIf([&id](const Profile& profile) { return profile.id == id; });
        return people;
    };
    // The first remaining profile becomes the main library when its key can
    // be read. The list changes only after the read, so that a change that
    // cannot be saved puts back only what this removal changed.
    std::optional<QString> key;
    QString keyFolder;
    // `remaining` is what the list would become. When it is empty no key is read, and the storage
    // path and token keep their old values.
    if (const QList<Profile> remaining = withoutIt(m_config.people()); !remaining.isEmpty()) {
        keyFolder = remaining.first().folder;
        QPointer<ProfilesStore> self(this);
        QFuture<std::optional<QString>> job = QtConcurrent::run([keyFolder] { return FolderKeys::readKey(keyFolder); });
        // readKey runs in the background and yields nothing when the key cannot be read.
        key = co_await job;
        if (!self)
            co_return storeClosed();
    }

    const Snapshot before = snapshot();
    // The list is recomputed from the current configuration, because it may have changed during
    // the read.
    const QList<Profile> people = withoutIt(m_config.people());
    m_config.setPeople(people);
    // The key is applied only if the first profile is still the folder it was read from; a reorder
    // during the read leaves the main library unchanged.
    if (key && !people.isEmpty() && people.first().folder == keyFolder) {
        m_config.setStoragePath(keyFolder);
        m_config.setApiToken(*key);
    }
    if (std::optional<StoreError> error = commit(before))
        co_return error;
    co_return std::nullopt;
}

std::optional<StoreError> ProfilesStore::move(const QString& id, int index)
{
    QList<Profile> people = m_config.people();
    const auto found = std::find_if(people.cbegin(), people.cend(), [&id](const Profile& p) { return p.id == id; });
    if (found == people.cend())
        return std::nullopt;
    // This is the current index of the profile.
    const qsizetype from = found - people.cbegin();
    // The clamp keeps the target inside the list: with 3 profiles, 7 becomes 2 and -1 becomes 0.
    // An unknown id has already returned nothing, which is not an error.
    const qsizetype target = std::clamp<qsizetype>(index, 0, people.size() - 1);
    if (target == from)
        return std::nullopt;
    const Snapshot before = snapshot();
    // The others shift to make room: moving index 0 to 2 in [A, B, C] gives [B, C, A].
    people.move(from, target);
    m_config.setPeople(people);
    return commit(before);
}

ProfilesStore::Snapshot ProfilesStore::snapshot() const
{
    // These are exactly the fields that add, rename, remove and move can set.
    return {m_config.people(), m_config.storagePath(), m_config.apiToken(), m_config.lastProfileParent()};
}

void ProfilesStore::putBack(const Snapshot& before)
{
    m_config.setPeople(before.people);
    m_config.setStoragePath(before.storagePath);
    m_config.setApiToken(before.apiToken);
    m_config.setLastProfileParent(before.lastProfileParent);
}

std::optional<QString> ProfilesStore::writeLibraries() const
{
    return LibrariesFile::write(m_config.people(), m_librariesURL);
}

std::optional<StoreError> ProfilesStore::commit(const Snapshot& before)
{
    // config.json was not changed, so restoring memory is enough and nothing is saved again.
    if (!m_config.save()) {
        putBack(before);
        return StoreError::message(Loc::t(QStringLiteral("Couldn't save your settings.")));
    }
    if (const std::optional<QString> reason = writeLibraries()) {
        // The service would not serve what config.json now holds.
        putBack(before);
        // The earlier state is saved again so that config.json goes back to the list the libraries
        // file was last written from.
        m_config.save();
        return StoreError::file(reason.value());
    }
    // The signal is sent only once both files hold the change.
    Q_EMIT changed();
    return std::nullopt;
}
