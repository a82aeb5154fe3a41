// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// Renders the tray menu, each shared control, each window and the tray icon
// to PNG files under <build>/screenshots/, in English and Spanish, windows at
// their default and minimum sizes, the icon on a light and a dark panel. The
// files are for looking at; the test checks only that each was written and
// is not blank.

#include "AccentButton.h"
#include "Aurora.h"
#include "Avatar.h"
#include "Card.h"
#include "CheckBadge.h"
#include "ConfigStore.h"
#include "HubField.h"
#include "HubTheme.h"
#include "LinkButton.h"
#include "Loc.h"
#include "PathField.h"
#include "Pill.h"
#include "ProfilesStore.h"
#include "QuietButton.h"
#include "ServerController.h"
#include "TrayIconArt.h"
#include "TrayMenu.h"
#include "Updates.h"
#include "WindowManager.h"
#include "support/ScriptedTrayHost.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Builds the screenshot folder from PELORIN_TEST_BINARY_DIR, or from the working directory when
// that variable is unset, and creates it on every call. mkpath's result is not checked, so a
// folder that cannot be made shows up later as a failed save.
QString folder()
{
    const QString root = qEnvironmentVariable("PELORIN_TEST_BINARY_DIR", QDir::currentPath());
    const QString path = root + QStringLiteral("/screenshots");
    QDir().mkpath(path);
    return path;
}

// Saves the image and checks that it holds more than one colour.
void save(const QImage& image, const QString& name)
{
    // QVERIFY2 returns from this helper on failure, so a file that cannot be written skips the
    // blank check; the failure message is the full path.
    const QString file = folder() + "/" + name + ".png";
    QVERIFY2(image.save(file), qPrintable(file));
    // Converting to ARGB32 gives every pixel one 32-bit value that can be compared with the first
    // pixel, whatever format the grab produced.
    const QImage small = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = small.pixel(0, 0);
    bool varied = false;
    // Samples every third pixel in each direction and stops at the first one that differs from the
    // corner. For a 760×400 grab that is at most 254×134 points, so a difference lying only
    // between sampled points is not seen.
    for (int y = 0; y < small.height() && !varied; y += 3) {
        for (int x = 0; x < small.width() && !varied; x += 3)
            varied = small.pixel(x, y) != first;
    }
    QVERIFY2(varied, qPrintable(name + " is blank"));
}

void save(QWidget* widget, const QString& name)
{
    // grab() paints the widget and its children into a pixmap, so the picture does not depend on
    // what else is on the screen.
    save(widget->grab().toImage(), name);
}

QStringList languages()
{
    // Every test loops over these codes, and each file name ends in one, for example
    // controls-es.png.
    return {QStringLiteral("en"), QStringLiteral("es")};
}

} // namespace

// Private slots run in declaration order (menu, controls, windows, trayIcon), and they share the
// configuration and server made in initTestCase. The windows test therefore sees the empty profile
// list that menu leaves behind.
class TestScreenshots : public QObject {
    Q_OBJECT

private:
    // Holds the configuration, storage and library files; it is removed with the test object.
    QTemporaryDir m_root;
    std::unique_ptr<ConfigStore> m_config;
    std::unique_ptr<ServerController> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Set before any store is made, so configuration paths that follow the XDG rules resolve
        // inside the temporary folder.
        qputenv("XDG_CONFIG_HOME", m_root.filePath(QStringLiteral("config")).toUtf8());
        // The third argument is a callback that always returns the loopback address.
        m_config = std::make_unique<ConfigStore>(m_root.filePath(QStringLiteral("hub/config.json")),
                                                 m_root.filePath(QStringLiteral("storage")),
                                                 [] { return QStringLiteral("127.0.0.1"); });
        m_server = std::make_unique<ServerController>(*m_config, [] { return std::nullopt; }, Timing{}, false);
    }

    void cleanupTestCase()
    {
        // The language choice is global to Loc, and the loops leave it on Spanish, so it is set
        // back to English here.
        Loc::choose(QStringLiteral("en"));
    }

    void menu()
    {
        // Two languages times one or two profiles gives four menu pictures, plus the names submenu
        // in each language.
        for (const QString& language : languages()) {
            Loc::choose(language);
            for (const int profiles : {1, 2}) {
                QList<Profile> people;
                // With i = 0 the id is "p00000000" and the name "Ana María", which is not plain
                // ASCII. With i = 1 the id is "p00000001" and the name "Beto". Each profile gets a
                // folder named after its index and the number 40000 + i.
                for (int i = 0; i < profiles; ++i)
                    people.append({QStringLiteral("p0000000%1").arg(i), i ? QStringLiteral("Beto") : QStringLiteral("Ana María"),
                                   m_root.filePath(QString::number(i)), 40000 + i, std::nullopt});
                // Replaces the whole list on each pass, so the two-profile pass does not inherit
                // the one-profile list.
                m_config->setPeople(people);
                ProfilesStore store(*m_config, m_root.filePath(QStringLiteral("hub/libraries.json")));
                // Stopped with one profile; with two, failed (nothing to run).
                ServerController server(*m_config, [] { return std::nullopt; }, Timing{}, false);
                // Only the two-profile pass calls start(), which gives the failed state named in
                // the comment above.
                if (profiles == 2)
                    server.start();
                HubModel hub(*m_config, store, server);
                Updates updates;
                TrayMenu tray(hub, updates, {});
                QMenu* menu = tray.menu();
                // The menu is never popped up, so adjustSize gives it its size hint before the
                // grab; without it the picture could come out at a default size.
                menu->adjustSize();
                save(menu, QStringLiteral("menu-%1-profiles-%2").arg(profiles).arg(language));
                if (profiles == 2) {
                    // In the two-profile menu, the fifth action carries the names submenu. at(4)
                    // asserts if the menu has fewer than five actions, and QVERIFY fails if that
                    // action has no submenu.
                    QMenu* names = menu->actions().at(4)->menu();
                    QVERIFY(names);
                    names->adjustSize();
                    save(names, QStringLiteral("menu-names-%1").arg(language));
                }
            }
        }
        // Leaves no profiles behind for the later tests, which share m_config.
        m_config->setPeople({});
    }

    void controls()
    {
        for (const QString& language : languages()) {
            Loc::choose(language);
            QWidget window;
            // The theme is applied to the one parent window that holds every control.
            HubTheme::applyTo(&window);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(24, 24, 24, 24);
            layout->setSpacing(14);

            auto* buttons = new QHBoxLayout;
            buttons->setSpacing(12);
            buttons->addWidget(new AccentButton(Loc::t(QStringLiteral("Continue"))));
            // Each button kind appears enabled and then disabled, so both states are in the same
            // picture.
            auto* disabled = new AccentButton(Loc::t(QStringLiteral("Continue")));
            disabled->setEnabled(false);
            buttons->addWidget(disabled);
            // The two "Back" buttons and the "Copy" button differ only in the first member of the
            // brace-initialised options.
            buttons->addWidget(new QuietButton(Loc::t(QStringLiteral("Back")), {false, Aurora::paper, 40}));
            auto* quietOff = new QuietButton(Loc::t(QStringLiteral("Back")), {false, Aurora::paper, 40});
            quietOff->setEnabled(false);
            buttons->addWidget(quietOff);
            buttons->addWidget(new QuietButton(Loc::t(QStringLiteral("Copy")), {true, Aurora::paper, 40}));
            buttons->addWidget(new LinkButton(Loc::t(QStringLiteral("Open Library"))));
            buttons->addStretch();
            layout->addLayout(buttons);

            auto* pills = new QHBoxLayout;
            pills->setSpacing(8);
            // Each of the five kinds is also its own label, so every pill reads as the style it
            // shows. The last pill passes a third argument of true.
            for (const char* kind : {"problem", "warn", "go", "ok", "plain"})
                pills->addWidget(new Pill(QString::fromLatin1(kind), QString::fromLatin1(kind)));
            pills->addWidget(new Pill(Loc::t(QStringLiteral("Ready for backups")), QStringLiteral("ok"), true));
            pills->addStretch();
            layout->addLayout(pills);

            auto* avatars = new QHBoxLayout;
            avatars->setSpacing(10);
            // The names cover a lower-case first letter, a capital, an accented letter, an emoji
            // and an empty name, at sizes 44, 32 and 24.
            avatars->addWidget(new Avatar(QStringLiteral("a"), QStringLiteral("ana"), 44));
            avatars->addWidget(new Avatar(QStringLiteral("b"), QStringLiteral("Beto"), 44));
            avatars->addWidget(new Avatar(QStringLiteral("c"), QStringLiteral("élodie"), 32));
            avatars->addWidget(new Avatar(QStringLiteral("pdeadbeef"), QStringLiteral("😀 Sol"), 32));
            avatars->addWidget(new Avatar(QStringLiteral("p00000000"), QString(), 24));
            avatars->addWidget(new CheckBadge);
            avatars->addStretch();
            layout->addLayout(avatars);

            auto* card = new Card(18);
            auto* caption = new QLabel(Loc::t(QStringLiteral("Pelorin Hub Setup")));
            caption->setFont(Aurora::font(14, QFont::DemiBold));
            card->layout()->addWidget(caption);
            // The path is "/home/ana/Pictures/" followed by "Family/" eight times, so it is long
            // enough to show how the field fits a path wider than the card.
            card->layout()->addWidget(new PathField(QStringLiteral("/home/ana/Pictures/") + QStringLiteral("Family/").repeated(8)
                                                        + QStringLiteral("Pelorin"),
                                                    QStringLiteral("Folder")));
            // One field has text that ends in a flag emoji and the other is left empty, so both
            // looks are shown.
            auto* field = new HubField(QStringLiteral("Name"), 40);
            field->setText(QStringLiteral("Ana María 🇲🇽"));
            card->layout()->addWidget(field);
            card->layout()->addWidget(new HubField(QStringLiteral("Empty"), 40));
            layout->addWidget(card);

            // A fixed 760×400 keeps the pictures the same size from run to run. The test waits for
            // the window to be exposed so that layout has run before the grab.
            window.resize(760, 400);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            save(&window, QStringLiteral("controls-%1").arg(language));
        }
    }

    void windows()
    {
        for (const QString& language : languages()) {
            Loc::choose(language);
            WindowManager manager(*m_config, *m_server, [] {});
            // showTray returns false with this scripted host, so the first main-window pictures
            // show the notice and are named "notray".
            QVERIFY(!manager.showTray(std::make_unique<ScriptedTrayHost>(false))); // the notice shows
            manager.showMain();
            QWidget* main = manager.mainWindow();
            QVERIFY(QTest::qWaitForWindowExposed(main));
            save(main, QStringLiteral("main-default-notray-%1").arg(language));
            // The 20 ms wait lets the resize and the relayout it causes be processed before the
            // grab.
            main->resize(main->minimumSize());
            QTest::qWait(20);
            save(main, QStringLiteral("main-minimum-notray-%1").arg(language));
            main->close();
            // Processes the close before showMain runs again. The window pointer is then fetched
            // again, because reopening may give a different window.
            QTest::qWait(0);
            manager.showMain();
            main = manager.mainWindow();
            QVERIFY(QTest::qWaitForWindowExposed(main));
            save(main, QStringLiteral("main-default-%1").arg(language));

            manager.showSetupWizard();
            QWidget* wizard = manager.wizardWindow();
            // The wizard's default picture is taken at a fixed 1000×660 rather than at whatever
            // size it opened at.
            wizard->resize(1000, 660);
            QVERIFY(QTest::qWaitForWindowExposed(wizard));
            save(wizard, QStringLiteral("wizard-default-%1").arg(language));
            wizard->resize(wizard->minimumSize());
            QTest::qWait(20);
            save(wizard, QStringLiteral("wizard-minimum-%1").arg(language));

            // ignoreMessage both hides this log line and makes the test fail if the line is never
            // written. Closing the unfinished wizard must be refused and must ask a question.
            QTest::ignoreMessage(QtInfoMsg, "[Hub] Setup closed before it was finished: asking");
            QVERIFY(!wizard->close());
            QMessageBox* box = nullptr;
            // The question box is a child of the wizard and appears asynchronously, so the test
            // polls for up to qWaitFor's default of five seconds.
            QVERIFY(QTest::qWaitFor([&] { return (box = wizard->findChild<QMessageBox*>()) && box->isVisible(); }));
            save(box, QStringLiteral("wizard-quit-question-%1").arg(language));
            QTest::ignoreMessage(QtInfoMsg, "[Hub] Setup kept open");
            // Rejecting keeps setup open, as the expected log line says. The next language then
            // uses a new WindowManager.
            box->reject();
        }
    }

    void trayIcon()
    {
        const QList<int> sizes{16, 22, 24, 32, 48};
        for (const auto& [panel, name] : {std::pair{QColor(0xF2, 0xF2, 0xF2), QStringLiteral("light")},
                                          std::pair{QColor(0x1E, 0x1E, 0x1E), QStringLiteral("dark")}}) {
            // Each size at its real pixels, then the same row four times larger.
            QImage image(20 + 60 * sizes.size(), 140, QImage::Format_ARGB32);
            // With five sizes the image is 20 + 60 × 5 = 320 pixels wide. Each icon sits in its
            // own 60-pixel column starting at x = 10, the false variant at y = 10 and the true
            // variant at y = 70.
            image.fill(panel);
            QPainter painter(&image);
            int x = 10;
            for (const int size : sizes) {
                painter.drawPixmap(x, 10, TrayIconArt::hubIcon(false).pixmap(size, size));
                painter.drawPixmap(x, 70, TrayIconArt::hubIcon(true).pixmap(size, size));
                x += 60;
            }
            painter.end();
            save(image, QStringLiteral("tray-icon-%1").arg(name));
            // The left 200×140 holds the columns at x 10, 70 and 130, that is the 16, 22 and 24
            // pixel icons. Scaling it to 800×560 with FastTransformation turns each pixel into an
            // unsmoothed 4×4 block.
            save(image.copy(0, 0, 200, 140).scaled(800, 560, Qt::KeepAspectRatio, Qt::FastTransformation),
                 QStringLiteral("tray-icon-%1-zoomed").arg(name));
        }
    }
};

// Creates the application object, runs the private slots in order and writes the moc output
// included below.
QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
