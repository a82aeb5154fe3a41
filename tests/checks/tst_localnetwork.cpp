// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The local network check against a fake Avahi daemon on a private bus:
// how each way a browse can go becomes a verdict, and that the browse is
// always ended.
#include "support/FakeSystemBus.h"
#include "LocalNetwork.h"

#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Well-known bus name the fake daemon and the real avahi-daemon both take on the private bus.
const QString kAvahi = u"org.freedesktop.Avahi"_s;
// Interface for the fake daemon's test-only methods: SetMode picks how it answers, Browsers counts
// live browsers.
const QString kTest = u"org.pelorin.Test"_s;

} // namespace

class TestLocalNetwork : public QObject {
    Q_OBJECT
private:
    FakeSystemBus m_bus;

    // Asks the fake daemon how many browsers still exist; -1 when the call fails, so a
    // QTRY_COMPARE against 0 keeps failing instead of passing on a broken bus.
    int liveBrowsers()
    {
        const QDBusMessage reply = m_bus.call(kAvahi, u"/"_s, kTest, u"Browsers"_s);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // missing() names what is absent; when it is non-empty the whole case is skipped before
        // any bus is started.
        if (const QString missing = FakeSystemBus::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing + u": no fake Avahi daemon"_s));
        QVERIFY(m_bus.start());
        QVERIFY(m_bus.startService(u"avahi"_s, kAvahi));
    }

    void verdict_data()
    {
        // The mode string is passed to SetMode and chooses how the fake daemon answers the next
        // browse.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<LocalNetworkState>("expected");
        QTest::newRow("all for now") << u"allForNow"_s << LocalNetworkState::allowed;
        QTest::newRow("cache exhausted") << u"cacheExhausted"_s << LocalNetworkState::allowed;
        // Even a daemon without prepared browsers counts as allowed; the three rows below, where
        // nothing usable comes back, all stay at checking.
        QTest::newRow("an Avahi without prepared browsers") << u"old"_s << LocalNetworkState::allowed;
        QTest::newRow("the browse fails") << u"failure"_s << LocalNetworkState::checking;
        // Silent mode never answers, so the 300 ms limit in verdict() is what ends this read.
        QTest::newRow("no word in time") << u"silent"_s << LocalNetworkState::checking;
        QTest::newRow("no browser made") << u"refuse"_s << LocalNetworkState::checking;
    }

    void verdict()
    {
        QFETCH(QString, mode);
        QFETCH(LocalNetworkState, expected);
        QCOMPARE(m_bus.call(kAvahi, u"/"_s, kTest, u"SetMode"_s, {mode}).type(), QDBusMessage::ReplyMessage);

        // 300 ms bounds each read, so the silent row costs about that long.
        QCOMPARE(QCoro::waitFor(LocalNetwork::read(300ms, m_bus.connection())), expected);
        // QTRY retries because the browser may be freed on the daemon after read() has already
        // returned.
        QTRY_COMPARE(liveBrowsers(), 0); // the browse was ended
    }

    // The silent check is started and left running while the mode changes; the second check ends
    // allowed and the first later times out to checking, so neither uses the other's browser.
    void twoChecksAtOnceKeepTheirOwnBrowsers()
    {
        QCOMPARE(m_bus.call(kAvahi, u"/"_s, kTest, u"SetMode"_s, {u"silent"_s}).type(), QDBusMessage::ReplyMessage);
        QCoro::Task<LocalNetworkState> silent = LocalNetwork::read(300ms, m_bus.connection());
        QCOMPARE(m_bus.call(kAvahi, u"/"_s, kTest, u"SetMode"_s, {u"allForNow"_s}).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(QCoro::waitFor(LocalNetwork::read(300ms, m_bus.connection())), LocalNetworkState::allowed);
        QCOMPARE(QCoro::waitFor(std::move(silent)), LocalNetworkState::checking);
        QTRY_COMPARE(liveBrowsers(), 0);
    }

    void realAvahiOnLoopback()
    {
        // Only /usr/sbin and /sbin are searched, not PATH.
        const QString daemon = QStandardPaths::findExecutable(u"avahi-daemon"_s, {u"/usr/sbin"_s, u"/sbin"_s});
        if (daemon.isEmpty() || ::geteuid() != 0)
            QSKIP("needs avahi-daemon (Debian: avahi-daemon) and root to run it on a private bus");
        // The daemon is kept as root, unchrooted and without rlimits, and reads the fixture
        // config; startProgram fails when the name is already taken, which is why the hint asks
        // about the system's own daemon.
        if (!m_bus.startProgram(daemon,
                                {u"--no-drop-root"_s, u"--no-chroot"_s, u"--no-rlimits"_s, u"--file"_s,
                                 QStringLiteral(CHECKS_FIXTURES "/avahi-daemon.conf")},
                                kAvahi))
            QSKIP("avahi-daemon did not start here (is the system's own running?)");
        // A real daemon gets 2 s instead of 300 ms.
        QCOMPARE(QCoro::waitFor(LocalNetwork::read(std::chrono::seconds(2), m_bus.connection())),
                 LocalNetworkState::allowed);
        // Stops the daemon so later cases do not find a service on the bus.
        m_bus.stopService();
    }

    void noAvahiOrNoBus()
    {
        // A connection named "none" was never opened, so the read fails at once and stays at
        // checking.
        QCOMPARE(QCoro::waitFor(LocalNetwork::read(100ms, QDBusConnection(u"none"_s))), LocalNetworkState::checking);
        m_bus.stopService();
        // After stopService the bus works but nobody owns the Avahi name, which must also give
        // checking.
        QCOMPARE(QCoro::waitFor(LocalNetwork::read(100ms, m_bus.connection())), LocalNetworkState::checking);
    }
};

QTEST_GUILESS_MAIN(TestLocalNetwork)
#include "tst_localnetwork.moc"
