// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// One whole-process measurement of the main window, for window-open.sh: the
// Hub's window manager and tray on a configuration of its own (no service),
// then the tray's "Open Pelorin Hub" to the main window's first paint, then
// twenty cycles (or $CYCLES) of opening and closing it, with the process's
// PSS before and after. Prints one line: "open_ms <ms> pss_idle_kib <kib>
// pss_after_first_kib <kib> pss_after_cycles_kib <kib>".

#include "ConfigStore.h"
#include "HubTray.h"
#include "ServerController.h"
#include "TrayMenu.h"
#include "WindowManager.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

long pssKib()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Notes the first paint of any widget of the window it is told to watch.
class FirstPaint final : public QObject {
public:
    QPointer<QWidget> window;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && window && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == window)
            painted = true;
        return false;
    }
};

QAction* openAction(QMenu& menu)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == QStringLiteral("Open Pelorin Hub"))
            return action;
    }
    return nullptr;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir root;
    ConfigStore config(root.filePath(QStringLiteral("hub/config.json")), root.filePath(QStringLiteral("storage")),
                       [] { return QStringLiteral("127.0.0.1"); });
    ServerController server(config, [] { return std::nullopt; }, Timing{}, false);
    WindowManager manager(config, server, [] {});
    manager.showTray();
    QTest::qWait(300);
    const long idle = pssKib();

    FirstPaint paint;
    app.installEventFilter(&paint);
    QAction* open = openAction(*manager.tray()->menu().menu());
    const auto openAndPaint = [&]() -> qint64 {
        QElapsedTimer clock;
        clock.start();
        paint.painted = false;
        open->trigger();
        paint.window = manager.mainWindow();
        while (!paint.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return clock.elapsed();
    };
    const auto close = [&] {
        QPointer<QWidget> window = manager.mainWindow();
        window->close();
        while (window)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(20);
    };

    const qint64 openMs = openAndPaint();
    close();
    QTest::qWait(200);
    const long afterFirst = pssKib();
    const int cycles = qEnvironmentVariableIntValue("CYCLES") > 0 ? qEnvironmentVariableIntValue("CYCLES") : 20;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        openAndPaint();
        close();
    }
    QTest::qWait(200);
    const long afterCycles = pssKib();
    std::printf("open_ms %lld pss_idle_kib %ld pss_after_first_kib %ld pss_after_cycles_kib %ld\n",
                static_cast<long long>(openMs), idle, afterFirst, afterCycles);
    return 0;
}
