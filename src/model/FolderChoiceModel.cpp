// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FolderChoiceModel.h"

#include "FolderPaths.h"
#include "Loc.h"
#include "ProfileRules.h"
#include "ProfileText.h"
#include "ProfilesStore.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace {

// The result of one background check, carried back from the worker thread as a single value: the
// folder's classification and, unless the folder is a problem, the drive-space advice for the
// folder the check would use.
struct Verdict {
    FolderCheck check;
    std::optional<SpaceAdvice::Result> space;
};

} // namespace

// Every unset service except the panel gets a default before the first check, so the later code
// calls probe, inspect, who and day without testing them; an empty panel only makes choose()
// return early.
FolderChoiceModel::FolderChoiceModel(ProfilesStore& store, const QString& name, const std::optional<QString>& folder,
                                     std::optional<QString> exceptId, Services services, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_exceptId(std::move(exceptId))
    , m_services(std::move(services))
{
    if (!m_services.probe)
        m_services.probe = FolderRules::Probe::system(store.programFolders());
    if (!m_services.inspect) {
        m_services.inspect = [](QString library, bool count) { return LibraryInfo::read(std::move(library), count); };
    }
    if (!m_services.wording.who)
        m_services.wording.who = [](const QStringList& names) { return names.join(QStringLiteral(", ")); };
    if (!m_services.wording.day) {
        m_services.wording.day = [](const QDateTime& date) {
            return date.toLocalTime().date().toString(Qt::ISODate);
        };
    }
    // A folder given here is normalised and counted as the user's, so the setName call below keeps
    // it instead of replacing it with the store's suggestion.
    if (folder) {
        m_folder = FolderPaths::normalize(*folder);
        m_userPicked = true;
    }
    // Starts the first check: setName always ends in recheck, even when the name equals the empty
    // initial one and update emits nothing.
    setName(name);
}

// Assigns and emits the field's own signal, then changed(), only when the value differs; setting
// an equal value emits nothing at all.
template <typename T>
void FolderChoiceModel::update(T& field, const T& value, void (FolderChoiceModel::*signal)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

void FolderChoiceModel::setFolder(const QString& folder)
{
    update(m_folder, folder, &FolderChoiceModel::folderChanged);
}

void FolderChoiceModel::setName(const QString& name)
{
    update(m_name, name, &FolderChoiceModel::nameChanged);
    // The folder follows the name only until the user picks one, and only for a non-blank name:
    // clearing the name leaves the last suggested folder in place.
    if (!m_userPicked && !name.trimmed().isEmpty())
        setFolder(m_store.suggestedFolder(name));
    recheck();
}

void FolderChoiceModel::pick(const QString& folder)
{
    setFolder(FolderPaths::normalize(folder));
    // Marked as picked after the folder is set; setFolder itself starts no check, so recheck must
    // follow.
    m_userPicked = true;
    recheck();
}

void FolderChoiceModel::recheck()
{
    // Each check takes a new ticket that runCheck compares after every await. Typing "A" then "An"
    // starts tickets 1 and 2; when check 1 finishes late, m_ticket is 2 and its results are
    // dropped.
    const int ticket = ++m_ticket;
    // The old library details are cleared at once, but m_check and m_space keep the previous
    // verdict until the new one arrives.
    update(m_info, std::optional<LibraryInfo>(), &FolderChoiceModel::infoChanged);
    update(m_counted, std::optional<LibraryInfo>(), &FolderChoiceModel::countedChanged);
    update(m_infoAnswered, false, &FolderChoiceModel::infoAnsweredChanged);
    // The returned task is not awaited: the coroutine runs to its first co_await and then
    // continues by itself.
    runCheck(ticket, m_name, m_folder);
}

QCoro::Task<> FolderChoiceModel::runCheck(int ticket, QString name, QString folder)
{
    // Guards every resume: the model may be deleted while a job or an inspection is still running.
    QPointer<FolderChoiceModel> self(this);
    // Awaited from a named variable: g++ 12 corrupts the heap when the
    // future of a capturing job is awaited as a temporary.
    QFuture<Verdict> job = QtConcurrent::run(
        [name, folder, people = m_store.config().people(), exceptId = m_exceptId, probe = *m_services.probe] {
            // The worker only uses the values captured above, copies of the name, folder, people,
            // excluded id and probe, not the model or the store.
            Verdict result{FolderRules::check(folder, name, people, exceptId, probe), std::nullopt};
            if (result.check.kind != FolderKind::problem)
                result.space = SpaceAdvice::check(result.check.useFolder);
            return result;
        });
    const Verdict verdict = co_await job;
    // Stops for a deleted model or a newer check; neither m_check nor m_space is touched then.
    if (!self || m_ticket != ticket)
        co_return;
    update(m_check, std::optional<FolderCheck>(verdict.check), &FolderChoiceModel::checkChanged);
    update(m_space, verdict.space, &FolderChoiceModel::spaceChanged);

    // Only a folder that is a backup, or holds an older one, is inspected: the folder itself for
    // isBackup, the inner backup for backupInside (an empty path when the check named none).
    QString library;
    if (verdict.check.kind == FolderKind::isBackup)
        library = verdict.check.useFolder;
    else if (verdict.check.kind == FolderKind::backupInside)
        library = verdict.check.insideBackup.value_or(QString());
    else
        co_return;

    const Inspect inspect = m_services.inspect;
    // The quick inspection runs first, without the photo count, so phones and the last backup show
    // before the slower count finishes.
    QCoro::Task<std::optional<LibraryInfo>> quickJob = inspect(library, false);
    const std::optional<LibraryInfo> quick = co_await std::move(quickJob);
    if (!self || m_ticket != ticket)
        co_return;
    // A failed quick read still stores an empty LibraryInfo and sets infoAnswered, so the view
    // stops showing "Reading…".
    update(m_info, std::optional<LibraryInfo>(quick.value_or(LibraryInfo{})), &FolderChoiceModel::infoChanged);
    update(m_infoAnswered, true, &FolderChoiceModel::infoAnsweredChanged);

    QCoro::Task<std::optional<LibraryInfo>> fullJob = inspect(library, true);
    const std::optional<LibraryInfo> full = co_await std::move(fullJob);
    // A failed count leaves m_counted empty, so infoCount stays empty.
    if (!self || m_ticket != ticket || !full)
        co_return;
    update(m_counted, full, &FolderChoiceModel::countedChanged);
}

QCoro::Task<> FolderChoiceModel::choose()
{
    if (!m_services.panel)
        co_return;
    PanelRequest request;
    request.message = m_name.trimmed().isEmpty()
        ? Loc::t(QStringLiteral("Choose where the photos go"))
        : Loc::tf(QStringLiteral("Choose where {0} photos go"), ProfileText::possessive(m_name));
    // The panel starts in the current folder when it exists, else in its parent when that exists,
    // else at its own default; a suggested folder not made yet opens at its parent.
    if (!m_folder.isEmpty() && QFileInfo(m_folder).isDir())
        request.startFolder = m_folder;
    else if (const QString parent = FolderPaths::parentOf(m_folder); !parent.isEmpty() && QFileInfo(parent).isDir())
        request.startFolder = parent;

    QPointer<FolderChoiceModel> self(this);
    const FolderPanel panel = m_services.panel;
    QCoro::Task<std::optional<QString>> asking = panel(request);
    const std::optional<QString> chosen = co_await std::move(asking);
    // Nothing happens on cancel, or when the model was deleted while the panel was open.
    if (self && chosen)
        pick(*chosen);
}

QString FolderChoiceModel::title() const
{
    if (m_name.trimmed().isEmpty())
        return Loc::t(QStringLiteral("Where should the photos go?"));
    return Loc::tf(QStringLiteral("Where should {0} photos go?"), ProfileText::possessive(m_name));
}

std::optional<QString> FolderChoiceModel::nameProblem() const
{
    // A blank name reports no name problem here; isReady still refuses it through its own blank
    // test.
    if (m_name.trimmed().isEmpty())
        return std::nullopt;
    return ProfileRules::nameProblem(m_name, m_store.config().people(), m_exceptId);
}

// The name's problem wins, then a blank form shows nothing, then the folder check's problem, then
// lack of room, except for a found backup, which is kept as it is and so is not blocked by space.
std::optional<QString> FolderChoiceModel::problemText() const
{
    if (std::optional<QString> problem = nameProblem())
        return problem;
    if (m_folder.isEmpty() && m_name.trimmed().isEmpty())
        return std::nullopt;
    if (m_check && m_check->kind == FolderKind::problem)
        return m_check->message;
    if (m_space && !m_space->usable && !(m_check && m_check->kind == FolderKind::isBackup))
        return m_space->text;
    return std::nullopt;
}

std::optional<QString> FolderChoiceModel::useFolder() const
{
    // backupInside yields no folder until the user answers the older-backup question through pick.
    if (!m_check || m_check->kind == FolderKind::problem || m_check->kind == FolderKind::backupInside)
        return std::nullopt;
    return m_check->useFolder;
}

bool FolderChoiceModel::isReady() const
{
    // While a check runs, m_check still holds the previous verdict, so readiness reflects the last
    // finished check.
    return !problemText() && useFolder() && !m_name.trimmed().isEmpty();
}

QString FolderChoiceModel::noteText() const
{
    if (!m_check)
        return QString();
    const QString room = m_space ? m_space->text : QString();
    switch (m_check->kind) {
    case FolderKind::problem:
    case FolderKind::backupInside:
        return QString();
    case FolderKind::newFolder:
        return room;
    case FolderKind::newInside:
        // The check's message and the room text, joined with ". ".
        return m_check->message.value_or(QString()) + QStringLiteral(". ") + room;
    case FolderKind::isBackup:
        return Loc::t(QStringLiteral("The Hub keeps using it as it is. Nothing is copied or moved."));
    }
    // Reached only for a kind outside the cases above.
    return QString();
}

QString FolderChoiceModel::olderBackupQuestion() const
{
    return Loc::tf(QStringLiteral("There's an older backup of {0} in this folder. Keep using it?"), m_name.trimmed());
}

QString FolderChoiceModel::foundTitle() const
{
    // The named heading is used when the folder's last component matches, ignoring case, the
    // folder name made from the profile name; otherwise the generic one.
    if (FolderPaths::lastComponent(m_folder).compare(FolderPaths::folderName(m_name), Qt::CaseInsensitive) == 0)
        return Loc::tf(QStringLiteral("✓ {0} backup is already here"), ProfileText::possessive(m_name));
    return Loc::t(QStringLiteral("✓ This folder already has a Pelorin backup"));
}

QString FolderChoiceModel::infoPhones() const
{
    if (!m_infoAnswered)
        return Loc::t(QStringLiteral("Reading…"));
    if (!m_info || !m_info->readable)
        return QString();
    // Duplicate device names are listed once, in the order first seen.
    QStringList names;
    for (const QString& device : m_info->devices) {
        if (!names.contains(device))
            names.append(device);
    }
    QString text = names.isEmpty() ? Loc::t(QStringLiteral("No phone yet")) : m_services.wording.who(names);
    if (m_info->lastBackupAt)
        text += Loc::tf(QStringLiteral(" · last backup {0}"), m_services.wording.day(*m_info->lastBackupAt));
    return text;
}

QString FolderChoiceModel::infoCount() const
{
    if (!m_counted || !m_counted->photoCount)
        return QString();
    const qint64 count = *m_counted->photoCount;
    // Only exactly 1 takes the singular; 0 and other counts use the plural with the locale's
    // grouping, e.g. 1234 as "1,234" in English.
    if (count == 1)
        return Loc::t(QStringLiteral("1 photo or video"));
    return Loc::tf(QStringLiteral("{0} photos and videos"), Loc::locale().toString(count));
}

bool FolderChoiceModel::hasExistingPhones() const
{
    // True only when the folder is itself a backup and its quick inspection found at least one
    // phone.
    return m_check && m_check->kind == FolderKind::isBackup && m_info && !m_info->devices.isEmpty();
}

std::optional<QString> FolderChoiceModel::existingPhoneName() const
{
    if (!m_info || m_info->devices.isEmpty())
        return std::nullopt;
    return m_info->devices.first();
}
