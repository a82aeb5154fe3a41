// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The updates window: its headline, detail and buttons for every stage of a
// check and an install, clicked for real, and screenshots of each stage in
// English and Spanish at its default and minimum size.

#include "ScriptedUpdates.h"

#include "AccentButton.h"
#include "Loc.h"
#include "QuietButton.h"
#include "Spinner.h"
#include "UpdateView.h"
#include "support/CodeOnScreen.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTest>

using Phase = Updates::Phase;

// Drives the updates window through each phase a ScriptedUpdates can report, in English and
// Spanish, and checks the headline, window title, Close text, spinner and install button against
// one table. stages_data turns each table entry into two rows, one per language, so both languages
// share the spinner and install expectations. stages sets the progress, opens the window, saves
// screenshots at default and minimum size, then clicks the buttons for real.
// followsTheControlWhileOpen checks that an already open view reacts to later progress and
// language changes. cleanup resets the language after each test so a Spanish row cannot leak into
// the next one.
class TestUpdateView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Loc::choose(QStringLiteral("en")); }

    void stages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<bool>("working"); // the spinner turns
        QTest::addColumn<bool>("install");

        const struct {
            const char* name;
            Phase phase;
            const char* english;
            const char* spanish;
            bool working;
            bool install;
        } stages[] = {
            {"checking", Phase::checking, "Checking for updates…", "Buscando actualizaciones…", true, false},
            {"uptodate", Phase::upToDate, "You're up to date", "Estás al día", false, false},
            {"available", Phase::available, "Version 1.3.0 is available", "La versión 1.3.0 está disponible", false,
             true},
            {"waiting", Phase::waiting, "Version 1.3.0 will install when the backup finishes",
             "La versión 1.3.0 se instalará cuando termine el respaldo", true, false},
            {"installing", Phase::installing, "Installing update…", "Instalando actualización…", true, false},
            {"checkfailed", Phase::checkFailed, "Couldn't check for updates", "No se pudieron buscar actualizaciones",
             false, false},
            {"installfailed", Phase::installFailed, "Couldn't install the update",
             "No se pudo instalar la actualización", false, false},
        };
        // Tags come out as "installfailed-en" and "installfailed-es"; stages later keeps the part
        // before the first dash as the screenshot name, so a stage name must not contain a dash.
        for (const auto& stage : stages) {
            QTest::addRow("%s-en", stage.name) << "en" << int(stage.phase) << QString::fromUtf8(stage.english)
                                               << stage.working << stage.install;
            QTest::addRow("%s-es", stage.name) << "es" << int(stage.phase) << QString::fromUtf8(stage.spanish)
                                               << stage.working << stage.install;
        }
    }

    void stages()
    {
        QFETCH(QString, language);
        QFETCH(int, phase);
        QFETCH(QString, headline);
        QFETCH(bool, working);
        QFETCH(bool, install);
        Loc::choose(language);
        ScriptedUpdates updates;
        // Only the two failure phases carry a detail text; every other phase gets an empty detail.
        const bool failed = Phase(phase) == Phase::checkFailed || Phase(phase) == Phase::installFailed;
        const QString detail = failed ? QStringLiteral("Cannot download packages whilst offline") : QString();
        // Progress is set before the window exists, so the view must show the current state from
        // the start rather than wait for a change.
        updates.setProgress({Phase(phase), QStringLiteral("1.3.0"), detail});

        // The QPointer clears when the window is deleted, which is what the final QTRY_VERIFY
        // waits for after Close.
        QPointer<QWidget> window = UpdateView::openWindow(updates);
        // Child visibility only means something once the window is shown, so every check waits for
        // exposure first.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* view = window->findChild<UpdateView*>();
        QCOMPARE(view->headline(), headline);
        QCOMPARE(window->windowTitle(),
                 language == u"es" ? QStringLiteral("Buscar actualizaciones") : QStringLiteral("Check for Updates"));
        QCOMPARE(view->installButton()->isVisible(), install);
        QCOMPARE(view->closeButton()->text(), language == u"es" ? QStringLiteral("Cerrar") : QStringLiteral("Close"));
        QCOMPARE(view->findChild<Spinner*>()->isVisible(), working);

        // For the tag "checkfailed-es", section keeps everything before the first dash, giving
        // "checkfailed".
        const QString name = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char('-'), 0, 0);
        const QString folder = screenshotFolder();
        QVERIFY(window->grab().save(folder + QStringLiteral("/updates-%1-default-%2.png").arg(name, language)));
        // The second screenshot records the tightest layout the window's content allows.
        window->resize(window->minimumSizeHint());
        QVERIFY(window->grab().save(folder + QStringLiteral("/updates-%1-minimum-%2.png").arg(name, language)));

        // Only the available stage shows the install button; one real click must reach
        // ScriptedUpdates exactly once.
        if (install) {
            QTest::mouseClick(view->installButton(), Qt::LeftButton);
            QCOMPARE(updates.installs, 1);
        }
        // Close must delete the window, not just hide it; QTRY_VERIFY polls the QPointer and fails
        // if it never clears.
        QTest::mouseClick(view->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!window);
    }

    // No check here waits for anything, so the view must update at once on setProgress and on
    // Loc::choose.
    void followsTheControlWhileOpen()
    {
        ScriptedUpdates updates;
        updates.setProgress({Phase::checking, {}, {}});
        QPointer<QWidget> window = UpdateView::openWindow(updates);
        auto* view = window->findChild<UpdateView*>();
        updates.setProgress({Phase::available, QStringLiteral("2.0"), {}});
        QCOMPARE(view->headline(), QStringLiteral("Version 2.0 is available"));
        QVERIFY(view->installButton()->isVisible());
        // Switching language must re-render the headline from the version already held (2.0), with
        // no new progress sent.
        Loc::choose(QStringLiteral("es"));
        QCOMPARE(view->headline(), QStringLiteral("La versión 2.0 está disponible"));
        updates.setProgress({Phase::checkFailed, {}, QStringLiteral("no network")});
        QVERIFY(view->installButton()->isHidden());
        QCOMPARE(view->headline(), QStringLiteral("No se pudieron buscar actualizaciones"));
        // The window is deleted directly, without going through Close.
        delete window;
    }
};

QTEST_MAIN(TestUpdateView)
#include "tst_updateview.moc"
