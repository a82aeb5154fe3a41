// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

// What the window tests share: running a child process while the event loop
// goes on, reading a pairing code back from the widget that draws it, and
// the folder the screenshots go to.

#include <QDebug>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <optional>

// Runs a child process while the event loop keeps going (views poll
// meanwhile); its standard output, or nothing when it failed.
inline std::optional<QByteArray> runChild(const QString& program, const QStringList& arguments,
                                          const QString& folder = {})
{
    QProcess child;
    child.setWorkingDirectory(folder);
    child.start(program, arguments);
    if (!QTest::qWaitFor([&child] { return child.state() == QProcess::NotRunning; }, 60000)
        || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        qWarning() << program << arguments << child.readAllStandardError();
        return std::nullopt;
    }
    return child.readAllStandardOutput();
}

// Why a drawn code cannot be read back here, or empty.
inline QString missingForDecoding()
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        return QStringLiteral("zbarimg is not installed (Debian: apt-get install zbar-tools)");
    return {};
}

// The code as drawn on screen, with no margin but its own, read back with
// zbarimg.
inline std::optional<QString> decodeDrawnCode(QWidget* code, const QString& file)
{
    if (!code->grab().save(file))
        return std::nullopt;
    const std::optional<QByteArray> text =
        runChild(QStandardPaths::findExecutable(QStringLiteral("zbarimg")),
                 {QStringLiteral("--raw"), QStringLiteral("--quiet"), QStringLiteral("-Sdisable"),
                  QStringLiteral("-Sqrcode.enable"), file});
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(*text).trimmed();
}

// <build>/screenshots, made when missing.
inline QString screenshotFolder()
{
    const QByteArray build = qgetenv("PELORIN_TEST_BINARY_DIR");
    const QString root = build.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(build);
    QDir(root).mkpath(QStringLiteral("screenshots"));
    return root + QStringLiteral("/screenshots");
}
