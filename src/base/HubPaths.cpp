// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include "SourceDir.h"

namespace HubPaths {

QString hubFolder()
{
    // The user's generic config location from QStandardPaths; the folder is not created here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/TessalyHub");
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString resourcesFolder()
{
    // Relative to the parent of the executable's folder; cleanPath folds the "..".
    const QString installed = QDir::cleanPath(
        programFolder() + QStringLiteral("/../") + QStringLiteral(PELORIN_DATA_DIR));
    if (QFileInfo(installed).isDir())
        return installed;
    // Used whenever the installed folder is missing; whether this folder exists is not checked.
    return QStringLiteral(PELORIN_SOURCE_DIR);
}

std::unique_ptr<QSettings> settings()
{
    // The caller owns the QSettings, which reads and writes an INI file in hubFolder().
    return std::make_unique<QSettings>(hubFolder() + QStringLiteral("/settings.ini"),
                                       QSettings::IniFormat);
}

} // namespace HubPaths
