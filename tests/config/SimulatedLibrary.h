// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "FolderKeys.h"
#include "LibraryInfo.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QUrl>
#include "SourceDir.h"

// A library folder filled by the real backup service and its phone
// simulator, from the source tree's Server folder.
namespace SimulatedLibrary {

inline QString serverFolder()
{
    return QStringLiteral(PELORIN_SOURCE_DIR "/Server");
}

// Why the service cannot run here, or empty when it can.
inline QString missing()
{
    if (!LibraryInfo::locate())
        return QStringLiteral("no Node runtime or no Server/tools/library-info.js");
    if (!QFileInfo::exists(serverFolder() + QStringLiteral("/node_modules/better-sqlite3")))
        return QStringLiteral("the service's packages are not installed (cd Server && npm ci)");
    return QString();
}

// One phone that backs up `photos` photos.
struct Phone {
    QString name;
    int photos = 1;
};

// Serves `folder` on a loopback port and lets each phone pair and back up
// through the phone API. Empty on success, else what went wrong.
inline QString fill(const QString& folder, const QList<Phone>& phones)
{
    const Expected<QString, KeyError> key = FolderKeys::ensureKey(folder, std::nullopt);
    if (!key.ok())
        return key.error().description();
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return QStringLiteral("no free port");
    const quint16 port = probe.serverPort();
    probe.close();

    const QString node = LibraryInfo::locate()->runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PORT"), QString::number(port));
    environment.insert(QStringLiteral("HOST"), QStringLiteral("127.0.0.1"));
    environment.insert(QStringLiteral("UPLOAD_DIR"), folder);
    environment.insert(QStringLiteral("API_TOKEN"), key.value());
    environment.insert(QStringLiteral("SILENCE_TOKEN_BANNER"), QStringLiteral("1"));
    for (const char* name : {"DB_PATH", "LOG_DIR", "LIBRARIES_FILE", "PARTS_DIR", "UPLOADS_TMP_DIR"})
        environment.remove(QString::fromLatin1(name));
    QProcess service;
    service.setProcessEnvironment(environment);
    service.setWorkingDirectory(serverFolder());
    service.setProcessChannelMode(QProcess::MergedChannels);
    service.start(node, {QStringLiteral("server.js")});
    QByteArray output;
    while (!output.contains("listening on") && service.waitForReadyRead(15000))
        output += service.readAll();
    QString failure;
    if (!output.contains("listening on"))
        failure = QStringLiteral("the service did not start: ") + QString::fromUtf8(output);

    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const QString payload = QStringLiteral("tessaly://pair?v=2&u=%1&t=%2")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(address)), key.value());
    for (const Phone& phone : phones) {
        if (!failure.isEmpty())
            break;
        QProcess sim;
        sim.setWorkingDirectory(serverFolder());
        sim.start(node, {QStringLiteral("tools/phone-sim.js"), QStringLiteral("--payload"), payload,
                         QStringLiteral("--name"), phone.name, QStringLiteral("--count"), QString::number(phone.photos)});
        if (!sim.waitForFinished(60000) || sim.exitCode() != 0)
            failure = QStringLiteral("the phone simulator failed: ") + QString::fromUtf8(sim.readAllStandardOutput());
    }
    service.terminate();
    if (!service.waitForFinished(5000)) {
        service.kill();
        service.waitForFinished();
    }
    return failure;
}

} // namespace SimulatedLibrary
