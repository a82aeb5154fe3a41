// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The system's package manager and the desktop's notifications as a fake on
// a private bus: it owns both services' names on its own connection and
// answers transactions from the script below, emitting the signals a real
// one emits after each call's reply.
class FakePackageManager : public QDBusVirtualObject {
    Q_OBJECT
public:
    struct Call {
        QString method;
        QVariantList arguments;
        // The transaction's hints ("interactive=true", ...).
        QStringList hints;
    };

    // Connects to the bus at `address` and takes the two names; see ready().
    explicit FakePackageManager(const QString& address);
    ~FakePackageManager() override;

    bool ready() const { return m_ready; }

    // The script. `owner`: the installed package holding `program`.
    QString program;
    QString owner;
    // What GetUpdates lists.
    QStringList updates;
    // A failure of the refresh or of the install, with these details.
    std::optional<QString> refreshError;
    std::optional<QString> installError;
    // Gives up both names instead of finishing the refresh.
    bool vanishOnRefresh = false;
    // Ends the refresh with this exit code and no error details.
    std::optional<uint> refreshExit;

    // Every transaction method called, in order.
    QList<Call> calls;
    // The count of calls of `method`.
    int count(const QString& method) const;
    // The summary and body of every notification shown.
    QList<QStringList> notifications;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void emitLater(const QString& path, const QString& name, const QVariantList& arguments);
    void finishLater(const QString& path, const std::optional<QString>& error);

    QDBusConnection m_bus;
    bool m_ready = false;
    int m_transactions = 0;
    QHash<QString, QStringList> m_hints;
};
