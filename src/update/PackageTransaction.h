// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// One transaction of the system's package manager over its D-Bus service:
// created, given one method, followed through its signals until it finished.
// Main thread.
class PackageTransaction : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        // The package ids the transaction named, in order.
        QStringList packages;
        // Why it failed, or nothing when it succeeded.
        std::optional<QString> error;
    };

    // Runs `method` with `arguments` in a new transaction on `bus`. With
    // `interactive`, the system may ask the user to authorize it.
    static QCoro::Task<Outcome> run(QDBusConnection bus, QString method, QVariantList arguments, bool interactive);

private Q_SLOTS:
    void package(uint info, const QString& id, const QString& summary);
    void errorCode(uint code, const QString& details);
    void finished(uint exit, uint runtime);

Q_SIGNALS:
    void ended();

private:
    PackageTransaction() = default;

    Outcome m_outcome;
    bool m_ended = false;
};
