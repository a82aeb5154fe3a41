// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PairWaitModel.h"

#include "FolderKeys.h"
#include "HubClient.h"
#include "Loc.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QtConcurrent/QtConcurrentRun>

PairWaitModel::PairWaitModel(Profile profile, int mainPort, QObject* parent)
    : QObject(parent), m_profile(std::move(profile)), m_mainPort(mainPort),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    // Set here as well as in start().
    m_shownAt = m_clock();
}

QString PairWaitModel::status() const
{
    if (m_keyMissing) {
        return Loc::tf(QStringLiteral("Couldn't read the pairing code from {0}. If it's on a drive that has been "
                                      "unplugged, plug it back in."),
                       m_profile.folder);
    }
    return Loc::t(QStringLiteral("Waiting for the phone…"));
}

void PairWaitModel::start()
{
    // wait() does not clear m_run when the key is missing, so once that happens every later
    // start() returns here.
    if (m_run != 0)
        return;
    m_shownAt = m_clock();
    // Each wait gets a new nonzero number. After stop() then start(), the old coroutine holds run
    // 1 while m_run is 2, so it ends at its next check even though a wait is under way.
    m_run = ++m_runs;
    wait(QPointer(this), m_run); // runs on by itself; ends through the guard
}

void PairWaitModel::stop()
{
    // Only the number is cleared; the running coroutine sees this at its next isCurrent() check. A
    // key read already in flight still stores the key or the missing flag, because those steps
    // come before the first check.
    m_run = 0;
}

QCoro::Task<> PairWaitModel::wait(QPointer<PairWaitModel> self, quint64 run)
{
    // Named, not a temporary of the co_await expression: g++ 12 destroys
    // such temporaries twice.
    QFuture<std::optional<QString>> reading = QtConcurrent::run(&FolderKeys::readKey, self->m_profile.folder);
    const std::optional<QString> key = co_await reading;
    // The model may have been destroyed while the read ran on the thread pool.
    if (!self)
        co_return;
    if (!key) {
        // Signals fire only on the first change to missing; the polling loop is never entered.
        if (!self->m_keyMissing) {
            self->m_keyMissing = true;
            Q_EMIT self->keyMissingChanged();
            Q_EMIT self->statusChanged();
        }
        co_return;
    }
    if (self->m_key != key) {
        self->m_key = key;
        Q_EMIT self->keyChanged();
    }
    if (!self->isCurrent(run))
        co_return;

    // Loopback on the profile's own port, with the key just read; mainPort plays no part here.
    const HubTarget target{.host = QStringLiteral("127.0.0.1"), .port = self->m_profile.port, .key = key};
    // connected() also sets the name, so the loop ends either way once a phone has paired.
    while (!self->m_connectedName) {
        const std::optional<QList<PairingDevice>> devices = co_await HubClient::pairing(target);
        if (!self || !self->isCurrent(run))
            co_return;
        // A failed request gives no list; that round is skipped and the loop tries again after the
        // pause.
        if (devices)
            self->look(*devices);
        if (!self->isCurrent(run))
            co_return;
        // Read each round, so setPollInterval() takes effect at the next pause.
        const std::chrono::milliseconds interval = self->m_pollInterval;
        co_await QCoro::sleepFor(interval);
        if (!self || !self->isCurrent(run))
            co_return;
    }
}

void PairWaitModel::look(const QList<PairingDevice>& devices)
{
    if (!m_baseline) {
        QHash<QString, QString> baseline;
        for (const PairingDevice& device : devices) {
            // When an id is listed twice, only its first key tag is kept.
            if (!baseline.contains(device.id))
                baseline.insert(device.id, device.keyTag);
        }
        m_baseline = std::move(baseline);
        // The 2 seconds of slack: shown at 10:00:05, a device created at 10:00:03 counts and one
        // created at 10:00:02 does not. Devices without a creation time never count on this first
        // answer.
        const QDateTime since = m_shownAt.addSecs(-2);
        for (const PairingDevice& device : devices) {
            if (device.createdAt && *device.createdAt >= since) {
                connected(device.name);
                return;
            }
        }
        return;
    }
    for (const PairingDevice& device : devices) {
        const auto known = m_baseline->constFind(device.id);
        // The baseline is never updated after the first answer, so later answers are always
        // compared with it.
        if (known == m_baseline->cend() || *known != device.keyTag) {
            connected(device.name);
            return;
        }
    }
}

void PairWaitModel::connected(const QString& name)
{
    // Clearing the run makes the loop's next isCurrent() check end the wait.
    m_run = 0;
    if (m_connectedName != name) {
        m_connectedName = name;
        Q_EMIT connectedNameChanged();
    }
}
