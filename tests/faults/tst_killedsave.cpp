// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// A Hub killed with SIGKILL while it saves config.json and libraries.json
// leaves each file as it was before that save or as the save meant it, never
// a mix and never empty. A forked child loads the configuration and saves
// both files in a loop, switching between two sets of profiles and saying
// when each save starts; the test kills it a thousand times, at random
// moments of its saves and halfway through a file write, and reads what is
// left.

#include "AtomicFile.h"
#include "ConfigStore.h"
#include "ForkedChild.h"
#include "LibrariesFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The folder of a QTemporaryDir: in memory (/dev/shm) where there is one, so
// that a save costs microseconds and a thousand kills take seconds. A kill
// ends the process, not the kernel: what it leaves does not depend on the
// file system.
std::unique_ptr<QTemporaryDir> quickFolder()
{
    const QString shm = QStringLiteral("/dev/shm");
    if (QFileInfo(shm).isDir() && QFileInfo(shm).isWritable())
        return std::make_unique<QTemporaryDir>(shm + QStringLiteral("/pelorin-faults-XXXXXX"));
    return std::make_unique<QTemporaryDir>();
}

QList<Profile> fewProfiles()
{
    return {{QStringLiteral("p0000000a"), QStringLiteral("Ana"), QStringLiteral("/home/ana/Pictures/Pelorin"), 3001, {}}};
}

QList<Profile> moreProfiles()
{
    return {
        {QStringLiteral("p0000000a"), QStringLiteral("Ana"), QStringLiteral("/home/ana/Pictures/Pelorin"), 3001, {}},
        {QStringLiteral("p0000000b"), QStringLiteral("Luis"), QStringLiteral("/media/ana/Drive/Luis"), 3002,
         QDateTime(QDate(2024, 5, 1), QTime(18, 30), Qt::UTC)},
        {QStringLiteral("p0000000c"), QStringLiteral("Mamá"), QStringLiteral("/home/ana/Fotos de Mamá"), 3003, {}},
    };
}

// The child's write hook: the file write that stalls (counting from 1;
// 0: none) and where it says so. A forked child has its own copy of these.
int stallAtWrite = 0;
int stallReport = -1;

// Writes half the bytes of the chosen write, says so and waits there for the
// kill; every other write goes through.
ssize_t stallingWrite(int fd, const void* data, size_t size)
{
    if (--stallAtWrite != 0)
        return ::write(fd, data, size);
    const ssize_t half = ::write(fd, data, size / 2);
    if (half < 0 || ::write(stallReport, "h", 1) != 1)
        return -1;
    for (;;)
        ::pause();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestKilledSave : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_config;
    QString m_libraries;

    std::unique_ptr<ConfigStore> store() const
    {
        return std::make_unique<ConfigStore>(m_config, QStringLiteral("/home/ana/Pictures/Pelorin"),
                                             [] { return QStringLiteral("127.0.0.1"); });
    }

    // One save of both files, as the profiles store makes it.
    void saveBoth(ConfigStore& config, const QList<Profile>& people) const
    {
        config.setPeople(people);
        config.save();
        LibrariesFile::write(people, m_libraries);
    }

    // The child: loads what the last kill left, says so on `progress`, then
    // saves forever, saying so again as each save starts. With `stallAt`, its
    // stallAt-th file write stops halfway, says so, and waits for the kill.
    // Ends by itself only when the configuration did not load as one of the
    // two.
    int saveUntilKilled(int progress, int stallAt) const
    {
        const std::unique_ptr<ConfigStore> config = store();
        const bool few = config->people() == fewProfiles();
        if (!few && config->people() != moreProfiles())
            return 3;
        if (stallAt > 0) {
            stallAtWrite = stallAt;
            stallReport = progress;
            AtomicFile::setWriteFunction(&stallingWrite);
        }
        if (::write(progress, "r", 1) != 1)
            return 4;
        for (bool next = few;; next = !next) {
            if (::write(progress, "s", 1) != 1)
                return 4;
            saveBoth(*config, next ? moreProfiles() : fewProfiles());
        }
    }

private Q_SLOTS:
    void init()
    {
        m_dir = quickFolder();
        QVERIFY(m_dir->isValid());
        m_config = m_dir->filePath(QStringLiteral("TessalyHub/config.json"));
        m_libraries = m_dir->filePath(QStringLiteral("TessalyHub/libraries.json"));
    }

    void killedSavesLeaveTheOldOrTheNewFile()
    {
        // The two complete forms of each file, as the Hub writes them.
        const std::unique_ptr<ConfigStore> config = store();
        saveBoth(*config, moreProfiles());
        const QByteArray configMore = contents(m_config);
        const QByteArray librariesMore = contents(m_libraries);
        saveBoth(*config, fewProfiles());
        const QByteArray configFew = contents(m_config);
        const QByteArray librariesFew = contents(m_libraries);
        QVERIFY(configFew != configMore && librariesFew != librariesMore);

        QDir folder(QFileInfo(m_config).path());
        QRandomGenerator* random = QRandomGenerator::global();
        int changes = 0;
        int leftovers = 0;
        QByteArray before = configFew;
        int halfWritten = 0;
        for (int kill = 0; kill < 1000; ++kill) {
            // Every other kill comes halfway through a file write, the worst
            // moment; the rest land anywhere.
            const bool midWrite = kill % 2 == 1;
            // One of the two writes of the child's 2nd, 3rd or 4th save.
            const int stallAt = midWrite ? 3 + int(random->bounded(6)) : 0;
            int ready[2];
            QVERIFY(::pipe(ready) == 0);
            const pid_t child = ForkedChild::start([&] { return saveUntilKilled(ready[1], stallAt); });
            QVERIFY(child > 0);
            ::close(ready[1]);
            char byte = 0;
            bool reported = ::read(ready[0], &byte, 1) == 1;
            if (midWrite) {
                while (reported && byte != 'h')
                    reported = ::read(ready[0], &byte, 1) == 1;
                halfWritten += reported ? 1 : 0;
            } else {
                // At a random point of the child's 2nd, 3rd or 4th save,
                // paced by the child's own progress: the delay is drawn from
                // the time its save before took, so the kills spread over
                // whole saves in a fast build and in a slow one alike.
                const int target = 2 + int(random->bounded(3));
                QElapsedTimer sinceSaveStarted;
                qint64 saveNs = 0;
                for (int save = 1; reported && save <= target; ++save) {
                    reported = ::read(ready[0], &byte, 1) == 1;
                    if (save > 1)
                        saveNs = sinceSaveStarted.nsecsElapsed();
                    sinceSaveStarted.start();
                }
                if (reported)
                    ::usleep(useconds_t(random->bounded(std::max<qint64>(saveNs / 1000, 1))));
            }
            ::kill(child, SIGKILL);
            const int status = ForkedChild::wait(child);
            ::close(ready[0]);
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                     qPrintable(QStringLiteral("kill %1: the child ended with status %2").arg(kill).arg(status)));

            const QByteArray configNow = contents(m_config);
            const QByteArray librariesNow = contents(m_libraries);
            QVERIFY2(configNow == configFew || configNow == configMore,
                     qPrintable(QStringLiteral("kill %1 left config.json as:\n").arg(kill) + configNow));
            QVERIFY2(librariesNow == librariesFew || librariesNow == librariesMore,
                     qPrintable(QStringLiteral("kill %1 left libraries.json as:\n").arg(kill) + librariesNow));
            changes += configNow != before;
            before = configNow;

            // A save cut short leaves its hidden temporary file; clear them
            // so that every kill starts alike.
            const QStringList temporaries = folder.entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
            leftovers += temporaries.isEmpty() ? 0 : 1;
            for (const QString& name : temporaries)
                folder.remove(name);
            QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList({"config.json", "libraries.json"}));
        }
        qInfo("1000 kills within a child's 2nd to 4th save, %d of them halfway through a write: config.json changed "
              "between %d of them, %d cut a save short",
              halfWritten, changes, leftovers);
        // Kills that never met a save would prove nothing.
        QCOMPARE(halfWritten, 500);
        QVERIFY(leftovers >= halfWritten);
        QVERIFY(changes > 100);
    }
};

QTEST_GUILESS_MAIN(TestKilledSave)
#include "tst_killedsave.moc"
