// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LibraryInfo.h"

#include "HubDates.h"
#include "HubJson.h"
#include "JsonValues.h"
#include "ServiceLocation.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace {

// How often a running inspection is looked at.
constexpr int lookEveryMs = 100;

// The service's own settings, which must not leak into the script.
const char* const serviceVariables[] = {"UPLOAD_DIR", "DB_PATH", "LOG_DIR", "API_TOKEN", "LIBRARIES_FILE"};

} // namespace

std::optional<LibraryInfo::Tool> LibraryInfo::locate()
{
    // Without a located runtime and server script, there is nothing to run the inspection with.
    const std::optional<ServiceLocation> service = ServiceLocation::locateNodeAndServer();
    if (!service)
        return std::nullopt;
    // The script is looked for in "tools" beside the server script. It must be a regular file.
    const QString script = QFileInfo(service->script).path() + QStringLiteral("/tools/library-info.js");
    if (!QFileInfo(script).isFile())
        return std::nullopt;
    return Tool{service->node, script};
}

QCoro::Task<std::optional<LibraryInfo>> LibraryInfo::read(QString folder, bool count)
{
    // This overload locates the tool again on every call and uses the default limits.
    return read(std::move(folder), count, locate(), Limits{});
}

QCoro::Task<std::optional<LibraryInfo>> LibraryInfo::read(QString folder, bool count, std::optional<Tool> tool,
                                                          Limits limits)
{
    if (!tool)
        co_return std::nullopt;
    // Counting photos gets the longer limit: 120 s rather than 30 s by default.
    const std::chrono::milliseconds limit = count ? limits.counting : limits.quick;
    // Awaited from a named variable: g++ 12 corrupts the heap when the
    // future of a capturing job is awaited as a temporary.
    QFuture<std::optional<LibraryInfo>> job
        = QtConcurrent::run([tool = *tool, folder, count, limit] { return run(tool, folder, count, limit); });
    co_return co_await job;
}

std::optional<LibraryInfo> LibraryInfo::run(const Tool& tool, const QString& folder, bool count,
                                            std::chrono::milliseconds limit)
{
    // The script inherits the user's environment minus the service variables, so it reads only the
    // folder it is given.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : serviceVariables)
        environment.remove(QString::fromLatin1(name));

    QProcess process;
    process.setProcessEnvironment(environment);
    // The working directory is the temp folder, there is no input, and stderr is dropped. Only
    // stdout reaches parse().
    process.setWorkingDirectory(QDir::tempPath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QStringList arguments{tool.script, folder};
    if (count)
        arguments.append(QStringLiteral("--count"));
    process.start(tool.runtime, arguments, QIODevice::ReadOnly);
    // If the runtime cannot be started, that counts the same as no answer.
    if (!process.waitForStarted())
        return std::nullopt;

    // The deadline starts once the process is running, so start-up time is not counted against it.
    const QDeadlineTimer deadline(limit);
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            // An overdue script is asked to stop, then killed, with up to one second of waiting
            // after each. Its partial output is thrown away.
            process.terminate();
            if (!process.waitForFinished(1000)) {
                process.kill();
                process.waitForFinished(1000);
            }
            return std::nullopt;
        }
        // Waiting in 100 ms steps lets the loop notice the deadline soon after it passes.
        process.waitForFinished(lookEveryMs);
    }
    // The exit code is not checked. Whatever the script printed is parsed.
    return parse(process.readAllStandardOutput());
}

std::optional<LibraryInfo> LibraryInfo::parse(const QByteArray& output)
{
    const std::optional<QJsonObject> object = HubJson::decodeObject(output);
    if (!object)
        return std::nullopt;
    LibraryInfo info;
    // Any "readError" member, whatever its value, marks the library as unreadable. The other
    // fields are still read.
    info.readable = !object->contains(QLatin1String("readError"));
    const QJsonArray devices = object->value(QLatin1String("devices")).toArray();
    for (const QJsonValue& device : devices) {
        // A device whose "name" is not text is skipped, while the others keep their order.
        if (const std::optional<QString> name = JsonValues::string(device.toObject().value(QLatin1String("name"))))
            info.devices.append(*name);
    }
    info.lastBackupAt = HubDates::parse(object->value(QLatin1String("lastBackupAt")));
    info.photoCount = JsonValues::integer(object->value(QLatin1String("photoCount")));
    return info;
}
