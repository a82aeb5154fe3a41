// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The tray on the desktop's session bus (a private one for this test), with
// a StatusNotifier watcher of the test's own standing in for the panel: the
// Hub started before the panel shows its notice, then its icon when the
// panel's host comes; the notice comes back when the panel leaves, and a new
// icon when it comes again. (Whether a real panel shows that icon and its
// menu is the desktop checks' part, tests/desktop.)

#include "ConfigStore.h"
#include "DesktopTrayHost.h"
#include "HubTray.h"
#include "Loc.h"
#include "NoTrayNotice.h"
#include "ServerController.h"
#include "WindowManager.h"

#include <QDBusConnection>
#include <QPointer>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

// The panel's side of the tray: a StatusNotifier watcher on its own
// connection, which a host registers with (or not yet) and items register
// with.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered MEMBER hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems MEMBER items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    FakeWatcher()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-watcher")))
    {
    }
    ~FakeWatcher() override { QDBusConnection::disconnectFromBus(QStringLiteral("fake-watcher")); }

    bool come(bool withHost)
    {
        hostRegistered = withHost;
        items.clear();
        return m_bus.registerObject(kWatcherPath, this,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                                        | QDBusConnection::ExportAllSignals)
            && m_bus.registerService(kWatcher);
    }
    void leave()
    {
        m_bus.unregisterService(kWatcher);
        m_bus.unregisterObject(kWatcherPath);
    }
    void registerHost()
    {
        hostRegistered = true;
        Q_EMIT StatusNotifierHostRegistered();
    }
    int protocolVersion() const { return 0; }

    bool hostRegistered = false;
    QStringList items;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service) { items << service; }
    void RegisterStatusNotifierHost(const QString&) { }

Q_SIGNALS:
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();
    void StatusNotifierItemRegistered(const QString& service);

private:
    QDBusConnection m_bus;
};

class TestTrayHost : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run on a private session bus (dbus-run-session)");
        qputenv("XDG_CONFIG_HOME", m_root.filePath(QStringLiteral("config")).toUtf8());
        Loc::choose(QStringLiteral("en"));
    }

    void panelComesAfterTheHubAndGoesAndComesAgain()
    {
        ConfigStore config(m_root.filePath(QStringLiteral("hub/config.json")), m_root.filePath(QStringLiteral("storage")),
                           [] { return QStringLiteral("127.0.0.1"); });
        ServerController server(config, [] { return std::nullopt; }, Timing{}, false);
        WindowManager manager(config, server, [] {});
        FakeWatcher watcher;

        // Started before the panel: no icon, and the window says so.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^\\[Hub\\] this desktop shows no tray icon")));
        QVERIFY(!manager.showTray());
        manager.showMain();
        QPointer<NoTrayNotice> notice = manager.mainWindow()->findChild<NoTrayNotice*>();
        QVERIFY(notice && notice->isVisible());

        // The panel's watcher comes, its host a moment later.
        QVERIFY(watcher.come(false));
        QTest::qWait(200);
        QVERIFY(notice->isVisible());
        watcher.registerHost();
        QTRY_VERIFY(!notice->isVisible());
        QVERIFY(!manager.hub().trayMissing());
        QVERIFY(manager.tray()->icon());

        // The panel closes: the notice is back.
        watcher.leave();
        QTRY_VERIFY(notice->isVisible());
        QVERIFY(manager.hub().trayMissing());

        // It comes again, with its host: a new icon for it.
        QPointer<QSystemTrayIcon> first = manager.tray()->icon();
        QVERIFY(watcher.come(true));
        QTRY_VERIFY(!notice->isVisible());
        QVERIFY(first.isNull() && manager.tray()->icon());
    }

    // A panel already there when the Hub starts: its watcher answers on this
    // thread here, so a question that waited for the answer would hold up
    // the answer itself and give up without a host.
    void panelAlreadyThereIsFound()
    {
        FakeWatcher watcher;
        QVERIFY(watcher.come(true));
        DesktopTrayHost host;
        QTRY_VERIFY(host.present());
        QVERIFY(host.answered());
    }
};

QTEST_MAIN(TestTrayHost)
#include "tst_trayhost.moc"
