// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The window manager: one window of each kind, deleted when closed and made
// again when asked for, titles that follow the language, the wizard's size
// rule, the close guard of an unfinished setup, and the notice shown when
// the desktop has no tray host.

#include "ConfigStore.h"
#include "HubLog.h"
#include "HubTray.h"
#include "HubWindowView.h"
#include "Loc.h"
#include "NoTrayNotice.h"
#include "ServerController.h"
#include "TopWindow.h"
#include "WindowManager.h"
#include "WindowSizes.h"
#include "support/ScriptedTrayHost.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Exercises WindowManager against a ConfigStore and ServerController that are built fresh for each
// test inside one temporary directory. The manager keeps one main window and one wizard at a time,
// creates each on demand and lets it delete itself on close; the tests watch that deletion through
// QPointers. While setup is unfinished, closing the wizard instead opens a window-modal
// Quit/Cancel question. The quit callback given to the manager only increments m_quits, so tests
// can see when the manager would quit. The tray test hands the manager a ScriptedTrayHost and
// switches its availability on and off to drive the no-tray notice.
class TestWindowManager : public QObject {
    Q_OBJECT

private:
    // Holds the config file and storage, and XDG_CONFIG_HOME is pointed inside it too, so lookups
    // through XDG paths land in this temporary directory.
    QTemporaryDir m_root;
    std::unique_ptr<ConfigStore> m_config;
    std::unique_ptr<ServerController> m_server;
    // The manager is built from the server and the config, so cleanup resets it first and it never
    // outlives them.
    std::unique_ptr<WindowManager> m_manager;
    // Incremented by the quit callback passed to the manager in init, and reset to zero before
    // each manager is made.
    int m_quits = 0;

    // Polls for up to two seconds for a visible QMessageBox child of window. It returns whatever
    // was last found, which may be null or a hidden box if the wait timed out, so callers QVERIFY
    // the result.
    QMessageBox* question(QWidget* window)
    {
        QMessageBox* box = nullptr;
        (void)QTest::qWaitFor([&] { return (box = window->findChild<QMessageBox*>()) && box->isVisible(); }, 2000);
        return box;
    }

    // Matching on the exact visible text also checks the translated label in the same step.
    static void click(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        // QFAIL returns only from this helper; the test is marked failed but the caller carries
        // on.
        QFAIL(qPrintable("no button " + text));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Set once before any test, so every ConfigStore made in init resolves XDG paths under the
        // temporary root.
        qputenv("XDG_CONFIG_HOME", m_root.filePath(QStringLiteral("config")).toUtf8());
        Loc::choose(QStringLiteral("en"));
    }

    void init()
    {
        m_config = std::make_unique<ConfigStore>(m_root.filePath(QStringLiteral("hub/config.json")),
                                                 m_root.filePath(QStringLiteral("storage")),
                                                 [] { return QStringLiteral("127.0.0.1"); });
        m_server = std::make_unique<ServerController>(*m_config, [] { return std::nullopt; }, Timing{}, false);
        m_quits = 0;
        m_manager = std::make_unique<WindowManager>(*m_config, *m_server, [this] { ++m_quits; });
    }

    void cleanup()
    {
        // Torn down in the reverse order of construction, manager first, since it was built on the
        // server and the config.
        m_manager.reset();
        m_server.reset();
        m_config.reset();
        Loc::choose(QStringLiteral("en"));
    }

    void oneMainWindowForTwoCalls()
    {
        m_manager->showMain();
        QPointer<QWidget> first = m_manager->mainWindow();
        QVERIFY(first);
        m_manager->showMain();
        QCOMPARE(m_manager->mainWindow(), first.data());
        int windows = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            windows += qobject_cast<TopWindow*>(widget) && widget->isVisible();
        QCOMPARE(windows, 1);
        QCOMPARE(first->windowTitle(), QStringLiteral("Pelorin Hub"));
        QCOMPARE(first->size(), QSize(1000, 700));
        QCOMPARE(first->minimumSize(), QSize(900, 620));
        QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
    }

    void closedWindowIsDeletedAndMadeAgain()
    {
        m_manager->showMain();
        QPointer<QWidget> old = m_manager->mainWindow();
        // Resized before closing so the next showMain can prove that a remade window starts at
        // 1000×700 again rather than at 950×650.
        old->resize(950, 650);
        QVERIFY(old->close());
        // WA_DeleteOnClose deletes through deleteLater, which needs the event loop; QTRY_VERIFY
        // spins it until the QPointer clears.
        QTRY_VERIFY(old.isNull());
        QCOMPARE(m_manager->mainWindow(), nullptr);

        m_manager->showMain();
        QVERIFY(m_manager->mainWindow());
        QVERIFY(m_manager->mainWindow()->isVisible());
        // The new window follows the size rule again.
        QCOMPARE(m_manager->mainWindow()->size(), QSize(1000, 700));

        m_manager->showSetupWizard();
        QPointer<QWidget> wizard = m_manager->wizardWindow();
        // Marked complete first, otherwise the close guard would ask a question instead of letting
        // the wizard close.
        m_config->setSetupCompleted(true);
        QVERIFY(wizard->close());
        QTRY_VERIFY(wizard.isNull());
        QVERIFY(!m_manager->hasWizardWindow());
    }

    void titlesFollowTheLanguage()
    {
        m_manager->showMain();
        m_manager->showSetupWizard();
        // Only the wizard's title is translated; the main window keeps the product name in both
        // languages.
        Loc::choose(QStringLiteral("es"));
        QCOMPARE(m_manager->wizardWindow()->windowTitle(), QStringLiteral("Configuración de Pelorin Hub"));
        QCOMPARE(m_manager->mainWindow()->windowTitle(), QStringLiteral("Pelorin Hub"));
        Loc::choose(QStringLiteral("en"));
        QCOMPARE(m_manager->wizardWindow()->windowTitle(), QStringLiteral("Pelorin Hub Setup"));
    }

    // The rows fit a cap of 1000×680 with margins of 40 and 60: 1024×768 gives 984×680, 800×600
    // gives 760×540, 1280×720 gives 1000×660. Only the size of the available area matters, not its
    // offset, and with no screen the result is 960×680.
    void wizardSize_data()
    {
        QTest::addColumn<std::optional<QRect>>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280 × 720") << std::optional<QRect>(QRect(0, 0, 1280, 720)) << QSize(1000, 660);
        QTest::newRow("large screen") << std::optional<QRect>(QRect(0, 0, 2560, 1440)) << QSize(1000, 680);
        QTest::newRow("second screen, offset") << std::optional<QRect>(QRect(1920, 0, 1024, 768)) << QSize(984, 680);
        QTest::newRow("small screen") << std::optional<QRect>(QRect(0, 0, 800, 600)) << QSize(760, 540);
        QTest::newRow("no screen") << std::optional<QRect>() << QSize(960, 680);
    }

    void wizardSize()
    {
        QFETCH(std::optional<QRect>, available);
        QFETCH(QSize, size);
        QCOMPARE(WindowSizes::wizard(available), size);
    }

    void wizardWindowOnThisScreen()
    {
        m_manager->showSetupWizard();
        QWidget* wizard = m_manager->wizardWindow();
        // The rule alone can fall below the minimum (800×600 gives 760×540), so the window's size
        // is the rule expanded to 760×560.
        const QSize rule = WindowSizes::wizard(QGuiApplication::primaryScreen()->availableGeometry());
        // Never below the minimum, whatever the screen.
        QCOMPARE(wizard->size(), rule.expandedTo(QSize(760, 560)));
        QCOMPARE(wizard->minimumSize(), QSize(760, 560));
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Pelorin Hub Setup"));
    }

    void unfinishedWizardAsksBeforeClosing()
    {
        m_manager->showSetupWizard();
        QPointer<QWidget> wizard = m_manager->wizardWindow();

        // The expected log line is registered before the close that writes it.
        QTest::ignoreMessage(QtInfoMsg, "[Hub] Setup closed before it was finished: asking");
        // The close is refused, and the question is then awaited through question() rather than
        // expected at once.
        QVERIFY(!wizard->close());
        QMessageBox* box = question(wizard);
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Quit Setup?"));
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        // Asking twice must not stack a second box on top of the first.
        QCOMPARE(box->buttons().size(), 2);
        // Asking again while the question is up shows no second one.
        QVERIFY(!wizard->close());
        QCOMPARE(wizard->findChildren<QMessageBox*>().size(), 1);

        QTest::ignoreMessage(QtInfoMsg, "[Hub] Setup kept open");
        // Cancel keeps the wizard open and never reaches the quit callback.
        click(box, QStringLiteral("Cancel"));
        QTRY_VERIFY(!wizard->findChild<QMessageBox*>());
        QVERIFY(wizard && wizard->isVisible());
        QCOMPARE(m_quits, 0);

        QTest::ignoreMessage(QtInfoMsg, "[Hub] Setup closed before it was finished: asking");
        QVERIFY(!wizard->close());
        box = question(wizard);
        QVERIFY(box);
        QTest::ignoreMessage(QtInfoMsg, "[Hub] quitting: Setup closed before it was finished");
        // Quit goes straight through the callback, so m_quits is checked with no wait.
        click(box, QStringLiteral("Quit"));
        QCOMPARE(m_quits, 1);
    }

    void quittingClosesAnUnfinishedWizardWithoutAsking()
    {
        // The real quit, as SIGTERM and the guard's own Quit run it.
        m_manager = std::make_unique<WindowManager>(*m_config, *m_server);
        // Unlike the manager made in init, this one has no quit callback, so the application's own
        // quit runs.
        m_manager->showSetupWizard();
        QPointer<QWidget> wizard = m_manager->wizardWindow();
        // quit() is queued to run once exec starts; the exit(1) after five seconds turns a hang
        // into a failed QCOMPARE instead of a stuck run.
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        // exec returns 0 only if the queued quit ended the loop, meaning the unfinished wizard did
        // not stop it with a question.
        QCOMPARE(QApplication::exec(), 0);
        QTRY_VERIFY(wizard.isNull());
        QVERIFY(!m_manager->hasWizardWindow());
    }

    void questionIsTranslated()
    {
        // Spanish is chosen before the wizard exists, so the question is built in Spanish from the
        // start.
        Loc::choose(QStringLiteral("es"));
        m_manager->showSetupWizard();
        QWidget* wizard = m_manager->wizardWindow();
        QTest::ignoreMessage(QtInfoMsg, "[Hub] Setup closed before it was finished: asking");
        QVERIFY(!wizard->close());
        QMessageBox* box = question(wizard);
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("¿Salir de la configuración?"));
        QStringList buttons;
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        // Sorted so the comparison does not depend on the order in which the box lists its
        // buttons.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("Cancelar"), QStringLiteral("Salir")}));
        QTest::ignoreMessage(QtInfoMsg, "[Hub] Setup kept open");
        click(box, QStringLiteral("Cancelar"));
    }

    // The notice follows the tray host both ways while the Hub runs: a
    // panel started after the Hub, or one that closes.
    void noticeFollowsTheTrayHost()
    {
        // The manager takes ownership of the host; the test keeps a reference so it can still
        // switch the host's availability later.
        auto owned = std::make_unique<ScriptedTrayHost>(false);
        ScriptedTrayHost& host = *owned;
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^\\[Hub\\] this desktop shows no tray icon")));
        // showTray reports false when no host is present, yet a tray object is still made and the
        // hub records it as missing.
        QVERIFY(!m_manager->showTray(std::move(owned)));
        QVERIFY(m_manager->tray());
        QVERIFY(m_manager->hub().trayMissing());

        m_manager->showMain();
        QPointer<QWidget> first = m_manager->mainWindow();
        NoTrayNotice* notice = first->findChild<NoTrayNotice*>();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        // The window's glow runs on from the notice into the page: no step
        // in colour where the window's content begins.
        QVERIFY(QTest::qWaitForWindowExposed(first));
        auto* content = first->findChild<HubWindowView*>();
        QVERIFY(content);
        // Pixels are sampled at x=8, two rows above and below the content's top edge; only blue
        // and green must match within 2, and red is not compared.
        const QImage image = first->grab().toImage();
        const int top = content->geometry().top();
        const QColor above = image.pixelColor(8, top - 2);
        const QColor below = image.pixelColor(8, top + 2);
        QVERIFY2(std::abs(above.blue() - below.blue()) <= 2 && std::abs(above.green() - below.green()) <= 2,
                 qPrintable(QStringLiteral("%1 over %2").arg(above.name(), below.name())));
        auto* quit = notice->findChild<QAbstractButton*>();
        QCOMPARE(quit->text(), QStringLiteral("Quit Pelorin Hub"));
        QTest::mouseClick(quit, Qt::LeftButton);
        QCOMPARE(m_quits, 1);

        // Switching the host on must, with no event loop run, clear the missing flag, give the
        // tray an icon and hide the notice in the open window.
        host.set(true);
        QVERIFY(!m_manager->hub().trayMissing());
        QVERIFY(m_manager->tray()->icon());
        QVERIFY(!notice->isVisible());

        // A window opened with the icon in place has no notice showing
        // until the host leaves.
        first->close();
        // The main window is deleted and made again, so the next check sees a fresh window opened
        // while the host is present.
        QTRY_VERIFY(first.isNull());
        m_manager->showMain();
        notice = m_manager->mainWindow()->findChild<NoTrayNotice*>();
        QVERIFY(notice && !notice->isVisible());
        // The notice must reappear as soon as the host leaves, without reopening the window.
        host.set(false);
        QVERIFY(notice->isVisible());
    }
};

QTEST_MAIN(TestWindowManager)
#include "tst_windowmanager.moc"
