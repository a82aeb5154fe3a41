// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// Writes the Hub's icon as PNG files into a hicolor theme tree:
//   hub-render-icons <folder> <size>...
// makes <folder>/<size>x<size>/apps/pelorin-hub.png for each size, painted
// by the same code that draws the tray icon.
#include "TrayIconArt.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 3) {
        std::fputs("usage: hub-render-icons FOLDER SIZE...\n", stderr);
        return 2;
    }
    const QIcon icon = TrayIconArt::hubIcon(false);
    for (const QString& sizeText : arguments.mid(2)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(arguments[1]).arg(size);
        if (!ok || size <= 0 || !QDir().mkpath(folder)
            || !icon.pixmap(QSize(size, size)).save(folder + QStringLiteral("/pelorin-hub.png"))) {
            std::fprintf(stderr, "hub-render-icons: cannot write the %s pixel icon into %s\n",
                         qPrintable(sizeText), qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
