// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

// One browse for a DNS-SD service type through the Avahi daemon on the
// system bus, kept while the object lives and ended when it goes. Whether
// the browse got going (Avahi reported AllForNow or CacheExhausted) is what
// counts, not what it finds. Main thread.
class AvahiServiceBrowser : public QObject {
    Q_OBJECT

public:
    explicit AvahiServiceBrowser(QDBusConnection bus, QObject* parent = nullptr);
    ~AvahiServiceBrowser() override;

    // Starts browsing for `type` (e.g. "_pelorin._tcp") in the default
    // domain, on every interface and protocol; returns at once. No Avahi, or
    // an Avahi that refuses, leaves isReady() false.
    void start(const QString& type);

    // Avahi reported that the browse has gone through its cache or the
    // network.
    bool isReady() const { return !m_path.isEmpty() && m_readyPaths.contains(m_path); }

private Q_SLOTS:
    void noteReady(const QDBusMessage& signal);
    void noteFailure(const QDBusMessage& signal);

private:
    static QCoro::Task<> create(QPointer<AvahiServiceBrowser> self, QDBusConnection bus, QString type);
    static void free(const QDBusConnection& bus, const QString& path);

    QDBusConnection m_bus;
    // The browser object Avahi made for us, once known.
    QString m_path;
    // Browser objects that reported ready; a signal may come before the reply
    // that names our browser.
    QSet<QString> m_readyPaths;
};
