// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "BackupService.h"

#include "StopProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrl>
#include "SourceDir.h"
#include "ServiceRuns.h"

namespace {

// Runs the Node backup server from the source tree as a child process for tests, serving one
// library kept in a temporary folder. The constructor fixes the library key. start writes the
// secrets and libraries files, picks the ports and launches server.js with its environment.
// runPhone launches the phone simulator with a pairing payload built from a port and key. The
// process's merged stdout and stderr collect in m_output through output(), and the destructor
// stops the process.
const QString serverFolder = QStringLiteral(PELORIN_SOURCE_DIR "/Server");

// 64 lowercase hexadecimal digits.
QString newKey()
{
    // Fills 32 bytes as eight 32-bit words, then hex-encodes them into 64 characters.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

// A file only its owner can read, from its first byte.
bool writePrivate(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // NewOnly fails when the file already exists, so a second start in the same folder returns
    // false rather than overwriting.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // A short write counts as failure.
    return file.write(contents) == contents.size();
}

QString node()
{
    return QStandardPaths::findExecutable(QStringLiteral("node"));
}

} // namespace

// The library key is made once per object, so it stays the same across start and every runPhone
// call.
BackupService::BackupService() : m_libraryKey(newKey())
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

BackupService::~BackupService()
{
    stopProcess(m_process);
}

bool BackupService::start(std::optional<int> runIdleMs)
{
    const QDir root(m_root.path());
    const QString main = root.filePath(QStringLiteral("main"));
    const QString library = root.filePath(QStringLiteral("ana"));
    // Node must be found on PATH, and both folders are created before any file is written into
    // them.
    if (node().isEmpty() || !root.mkpath(QStringLiteral("main")) || !root.mkpath(QStringLiteral("ana/.pelorin")))
        return false;
    // The library's API token is m_libraryKey, the same key runPhone puts in the pairing payload;
    // the signed URL secret is new on each call.
    const QJsonObject secrets{{QStringLiteral("apiToken"), m_libraryKey},
                              {QStringLiteral("signedUrlSecret"), newKey()}};
    if (!writePrivate(library + QStringLiteral("/.pelorin/server-secrets.json"), QJsonDocument(secrets).toJson()))
        return false;

    m_mainPort = freePort();
    m_libraryPort = freePort();
    const QJsonObject person{{QStringLiteral("id"), QStringLiteral("p00000001")},
                             {QStringLiteral("name"), QStringLiteral("Ana")},
                             {QStringLiteral("folder"), library},
                             {QStringLiteral("port"), m_libraryPort}};
    const QString librariesFile = root.filePath(QStringLiteral("libraries.json"));
    const QJsonObject libraries{{QStringLiteral("people"), QJsonArray{person}}};
    if (!writePrivate(librariesFile, QJsonDocument(libraries).toJson()))
        return false;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto set = [&environment](const char* name, const QString& value) {
        environment.insert(QString::fromLatin1(name), value);
    };
    set("PORT", QString::number(m_mainPort));
    set("HOST", QStringLiteral("127.0.0.1"));
    set("UPLOAD_DIR", main);
    set("DB_PATH", main + QStringLiteral("/.pelorin/app.db"));
    set("LOG_DIR", main + QStringLiteral("/.pelorin/.logs"));
    set("PARTS_DIR", main + QStringLiteral("/.pelorin/.parts"));
    set("UPLOADS_TMP_DIR", main + QStringLiteral("/.pelorin/.staging"));
    set("API_TOKEN", newKey());
    set("SILENCE_TOKEN_BANNER", QStringLiteral("1"));
    set("LIBRARIES_FILE", librariesFile);
    // Without runIdleMs the variable is not set at all, which leaves the server's own default.
    if (runIdleMs)
        set("PELORIN_RUN_IDLE_MS", QString::number(*runIdleMs));
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(serverFolder);
    m_process.start(node(), {serverFolder + QStringLiteral("/server.js")});
    // Returns once the process has started, waiting up to 10 seconds; the server may not answer
    // requests yet.
    return m_process.waitForStarted(10000);
}

std::optional<QJsonObject> BackupService::runPhone(const QStringList& arguments)
{
    return runPhone(m_libraryPort, m_libraryKey, arguments);
}

std::optional<QJsonObject> BackupService::runPhone(quint16 port, const QString& key, const QStringList& arguments)
{
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // The server URL is percent-encoded so that it can sit inside the payload's query.
    const QString payload = QStringLiteral("tessaly://pair?v=2&u=%1&t=%2")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(url)), key);
    QProcess phone;
    phone.setWorkingDirectory(serverFolder);
    phone.start(node(), QStringList{serverFolder + QStringLiteral("/tools/phone-sim.js"), QStringLiteral("--payload"),
                                    payload} + arguments);
    // A timeout after 60 seconds or any nonzero exit code gives nothing.
    if (!phone.waitForFinished(60000) || phone.exitCode() != 0)
        return std::nullopt;
    // Only the last line of the trimmed output is parsed. Empty output yields one empty line,
    // which is not a JSON object, so the result is nothing.
    const QList<QByteArray> lines = phone.readAllStandardOutput().trimmed().split('\n');
    const QJsonDocument result = QJsonDocument::fromJson(lines.last());
    if (!result.isObject())
        return std::nullopt;
    return result.object();
}

QByteArray BackupService::output()
{
    // readAll drains the process buffer, so each call appends what is new and returns everything
    // read so far.
    m_output += m_process.readAll();
    return m_output;
}
