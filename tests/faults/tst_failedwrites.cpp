// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// Writes that the kernel refuses: a file size limit (RLIMIT_FSIZE) and a
// folder the user may not write in. Each save reports its error, leaves the
// old file as it was and keeps the new values in memory, so a later save
// that can write writes them. Each case runs in a forked child, which takes
// the limit or the other user on itself alone.

#include "ConfigStore.h"
#include "ForkedChild.h"
#include "LibrariesFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>

namespace {

// What a child found, as its exit code.
enum Outcome : int {
    asExpected = 0,
    configSaved = 10,     // save() said true although the write must fail
    librariesSaved,       // LibrariesFile::write gave no error
    valuesLost,           // the store no longer holds the values set
    laterSaveFailed,      // with the fault gone (or the old files changed), a save failed
    noOtherUser,          // could not become the unprivileged user
};

const QString otherUser = QStringLiteral("nobody");

QList<Profile> people(int count)
{
    QList<Profile> list;
    for (int i = 0; i < count; ++i) {
        list.append({QStringLiteral("p%1").arg(i, 8, 16, QLatin1Char('0')), QStringLiteral("Person %1").arg(i),
                     QStringLiteral("/home/ana/Pictures/Person %1").arg(i), 3001 + i, {}});
    }
    return list;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFailedWrites : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_config;
    QString m_libraries;

    std::unique_ptr<ConfigStore> store() const
    {
        return std::make_unique<ConfigStore>(m_config, QStringLiteral("/home/ana/Pictures/Pelorin"),
                                             [] { return QStringLiteral("127.0.0.1"); });
    }

    // The child's part: sets more profiles, which both writes must refuse,
    // checks what the store and the writers said, then lets `removeFault`
    // take the fault away and saves again what the store still holds.
    int saveRefusedThenSaved(const std::function<void()>& removeFault) const
    {
        const std::unique_ptr<ConfigStore> config = store();
        config->setPeople(people(40));
        config->setLaunchAtLogin(true);
        if (config->save())
            return configSaved;
        if (!LibrariesFile::write(config->people(), m_libraries))
            return librariesSaved;
        if (config->people() != people(40) || !config->launchAtLogin())
            return valuesLost;
        removeFault();
        if (!config->save() || LibrariesFile::write(config->people(), m_libraries))
            return laterSaveFailed;
        return asExpected;
    }

    // What the files hold after the child saved again: the values it held.
    void expectSavedAfterAll()
    {
        const std::unique_ptr<ConfigStore> config = store();
        QCOMPARE(config->people(), people(40));
        QVERIFY(config->launchAtLogin());
        QCOMPARE(contents(m_libraries), LibrariesFile::encode(people(40)));
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"config.json", "libraries.json"}));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("TessalyHub"));
        m_config = m_folder + QStringLiteral("/config.json");
        m_libraries = m_folder + QStringLiteral("/libraries.json");
        const std::unique_ptr<ConfigStore> config = store();
        config->setPeople(people(1));
        QVERIFY(config->save());
        QVERIFY(!LibrariesFile::write(config->people(), m_libraries));
    }

    void cleanup()
    {
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(m_folder).removeRecursively();
    }

    void fileSizeLimit_data()
    {
        QTest::addColumn<bool>("signalIgnored");
        // With SIGXFSZ ignored the write fails with EFBIG; by default the
        // signal ends the process in the middle of the write.
        QTest::newRow("write fails") << true;
        QTest::newRow("process ended by SIGXFSZ") << false;
    }

    void fileSizeLimit()
    {
        QFETCH(bool, signalIgnored);
        const QByteArray oldConfig = contents(m_config);
        const QByteArray oldLibraries = contents(m_libraries);
        QVERIFY(oldConfig.size() > 300);

        const int status = ForkedChild::run([&] {
            if (signalIgnored)
                ::signal(SIGXFSZ, SIG_IGN);
            // Room for part of the new file only.
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            const rlimit small{200, limit.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &small);
            return saveRefusedThenSaved([&] {
                if (contents(m_config) == oldConfig && contents(m_libraries) == oldLibraries)
                    ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        });

        if (signalIgnored) {
            QVERIFY2(WIFEXITED(status), qPrintable(QString::number(status)));
            QCOMPARE(WEXITSTATUS(status), int(asExpected));
            expectSavedAfterAll();
        } else {
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ, qPrintable(QString::number(status)));
            QCOMPARE(contents(m_config), oldConfig);
            QCOMPARE(contents(m_libraries), oldLibraries);
        }
    }

    void folderNotWritable()
    {
        const QByteArray oldConfig = contents(m_config);
        const QByteArray oldLibraries = contents(m_libraries);
        // Root writes anywhere: as root the case runs as an unprivileged
        // user who owns the files but may not write in their folder.
        const bool root = ::geteuid() == 0;
        const passwd* user = root ? ::getpwnam(qPrintable(otherUser)) : nullptr;
        if (root && !user)
            QSKIP("no unprivileged user to run as");
        if (root) {
            for (const QString& path : {m_config, m_libraries, m_folder})
                QVERIFY(::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) == 0);
            QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                           | QFile::ExeGroup | QFile::ExeOther));
        }
        QVERIFY(QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner));

        const int status = ForkedChild::run([&] {
            if (root && (::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 || ::setuid(user->pw_uid) != 0))
                return int(noOtherUser);
            // The old files stay while the folder refuses writes, which the
            // child checks before it makes the folder its own again.
            return saveRefusedThenSaved([&] {
                if (contents(m_config) == oldConfig && contents(m_libraries) == oldLibraries)
                    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            });
        });
        QVERIFY2(WIFEXITED(status), qPrintable(QString::number(status)));
        QCOMPARE(WEXITSTATUS(status), int(asExpected));
        expectSavedAfterAll();
    }
};

QTEST_GUILESS_MAIN(TestFailedWrites)
#include "tst_failedwrites.moc"
