// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// What the backup service's inspection script says about a library folder:
// the phones that used it and, when counted, how many photos it holds.
struct LibraryInfo {
    bool readable = false;
    QStringList devices; // phone names, in the order read, repeats kept
    std::optional<QDateTime> lastBackupAt;
    std::optional<qint64> photoCount;

    friend bool operator==(const LibraryInfo&, const LibraryInfo&) = default;

    // The Node runtime and the inspection script to run it with.
    struct Tool {
        QString runtime;
        QString script;
    };
    // The runtime the backup service runs with and the script
    // tools/library-info.js beside its server.js, both as
    // ServiceLocation::locateNodeAndServer() finds them; nothing when the
    // service or the script is missing.
    static std::optional<Tool> locate();

    // How long an inspection may run before it is cut off.
    struct Limits {
        std::chrono::milliseconds quick{30'000};
        std::chrono::milliseconds counting{120'000};
    };

    // Inspects `folder` in a background job; with `count` the photos are
    // counted too. Nothing when there is no tool, the script cannot start,
    // runs past its limit (30 s, 120 s when counting) or prints no JSON object.
    static QCoro::Task<std::optional<LibraryInfo>> read(QString folder, bool count);
    // The same with a given tool and limits.
    static QCoro::Task<std::optional<LibraryInfo>> read(QString folder, bool count, std::optional<Tool> tool,
                                                        Limits limits);

    // The same, blocking: for background threads.
    static std::optional<LibraryInfo> run(const Tool& tool, const QString& folder, bool count,
                                          std::chrono::milliseconds limit);

    // The script's output: one JSON object with "devices" [{"name"}],
    // "lastBackupAt", "photoCount" and, for an unreadable library, "readError".
    static std::optional<LibraryInfo> parse(const QByteArray& output);
};

Q_DECLARE_METATYPE(LibraryInfo)
