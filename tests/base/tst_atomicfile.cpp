// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AtomicFile.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Fault hooks. Plain functions, so their state lives here.
qint64 bytesBeforeFailure = 0;
// Counts choppyWrite calls. init resets it for each test.
int calls = 0;

// Writes until the budget is spent, then reports a full disk.
ssize_t failingWrite(int fd, const void* data, size_t size)
{
    // With no budget left, the call fails with ENOSPC. Otherwise it writes at most the remaining
    // budget: a 20-byte write with budget 5 writes 5 bytes, and the next call fails.
    if (bytesBeforeFailure <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = ::write(fd, data, std::min(size, size_t(bytesBeforeFailure)));
    bytesBeforeFailure -= written;
    return written;
}

// Interrupted every other call, and one byte at a time otherwise.
ssize_t choppyWrite(int fd, const void* data, size_t)
{
    // Odd calls (1, 3, 5, …) fail with EINTR, and even calls write a single byte whatever size was
    // asked. So 300 bytes take 600 calls, 300 of them interrupted.
    if (++calls % 2) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, data, 1);
}

} // namespace

// The write hook is process-wide, so each test that sets one relies on cleanup to clear it.
class TestAtomicFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // emplace destroys the previous test's folder and makes a new empty one.
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        // Resets the counter that writesThroughShortWritesAndInterruptions checks exactly.
        calls = 0;
    }

    // Restores the default write function, so an injected fault never reaches the next test.
    void cleanup() { AtomicFile::setWriteFunction(nullptr); }

    // The file's mode must equal the requested one whatever the umask. With umask 0 it must not be
    // wider than 0600, and with umask 077 it must still be 0644.
    void createsFolderAndGivesExactMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("umask");
        QTest::newRow("key file, permissive umask") << 0600 << 0;
        QTest::newRow("key file, usual umask") << 0600 << 022;
        QTest::newRow("plain file, strict umask") << 0644 << 077;
        QTest::newRow("plain file, no umask") << 0644 << 0;
    }

    void createsFolderAndGivesExactMode()
    {
        QFETCH(int, mode);
        QFETCH(int, umask);
        const QString path = m_dir->filePath(QStringLiteral("a/b/file.json"));
        {
            // mask exists only for the write. The block ends before anything is read back or
            // checked.
            TestFiles::Umask mask(mode_t(umask & 0777));
            const AtomicFile::Result result = AtomicFile::write(path, "{}\n", mode_t(mode));
            QVERIFY2(result.ok(), qPrintable(result.error));
        }
        QCOMPARE(TestFiles::read(path), QByteArray("{}\n"));
        QCOMPARE(TestFiles::mode(path), mode);
        // The missing folders a and b were created, and only the target is left in b: no temporary
        // file remains.
        QCOMPARE(TestFiles::entries(m_dir->filePath(QStringLiteral("a/b"))),
                 QStringList{QStringLiteral("file.json")});
    }

    void replacesAnOpenFileAtomically()
    {
        // A reader that opened the old file keeps reading the old bytes.
        const QString path = m_dir->filePath(QStringLiteral("config.json"));
        QVERIFY(TestFiles::write(path, "old"));
        QFile reader(path);
        QVERIFY(reader.open(QIODevice::ReadOnly));
        // The reader opened the old file before the write, yet still reads "old". The write must
        // put a new file in place instead of rewriting the old one.
        QVERIFY(AtomicFile::write(path, "new", 0600).ok());
        QCOMPARE(reader.readAll(), QByteArray("old"));
        QCOMPARE(TestFiles::read(path), QByteArray("new"));
        // The mode comes from the write call, not from the file being replaced.
        QCOMPARE(TestFiles::mode(path), 0600);
    }

    void writesThroughShortWritesAndInterruptions()
    {
        AtomicFile::setWriteFunction(choppyWrite);
        const QByteArray bytes(300, 'x');
        const QString path = m_dir->filePath(QStringLiteral("file"));
        QVERIFY(AtomicFile::write(path, bytes, 0600).ok());
        QCOMPARE(TestFiles::read(path), bytes);
        // 600 calls shows every EINTR was retried and every one-byte short write was continued.
        QCOMPARE(calls, 600);
    }

    void failureLeavesOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("bytesBeforeFailure"); // -1: no injected fault
        QTest::addColumn<QString>("setup");
        QTest::newRow("disk full at once") << "file" << qint64(0) << "";
        QTest::newRow("disk full midway") << "file" << qint64(5) << "";
        // A plain file named blocker makes the folder blocker/ impossible to create.
        QTest::newRow("folder is a file") << "blocker/file" << qint64(-1) << "blocker";
        // A setup ending in a slash creates a folder, so the target path names a directory.
        QTest::newRow("target is a folder") << "folder" << qint64(-1) << "folder/";
    }

    void failureLeavesOldFile()
    {
        QFETCH(QString, name);
        QFETCH(qint64, bytesBeforeFailure);
        QFETCH(QString, setup);
        const QString old = m_dir->filePath(QStringLiteral("file"));
        QVERIFY(TestFiles::write(old, "old contents"));
        // A trailing slash means the setup entry is a folder. Any other non-empty setup becomes a
        // file.
        if (setup.endsWith(QLatin1Char('/')))
            QVERIFY(QDir(m_dir->path()).mkdir(setup));
        else if (!setup.isEmpty())
            QVERIFY(TestFiles::write(m_dir->filePath(setup), "a file"));
        // The folder listing before the write. It must match afterwards, so no temporary or
        // partial file may be left behind.
        const QStringList before = TestFiles::entries(m_dir->path());
        if (bytesBeforeFailure >= 0) {
            ::bytesBeforeFailure = bytesBeforeFailure;
            AtomicFile::setWriteFunction(failingWrite);
        }

        const AtomicFile::Result result
            = AtomicFile::write(m_dir->filePath(name), "new contents, longer", 0600);
        QCOMPARE(result.status, AtomicFile::Status::failed);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(TestFiles::read(old), QByteArray("old contents"));
        QCOMPARE(TestFiles::entries(m_dir->path()), before); // no temporary file left
    }

    void writingOverALinkReplacesItsTarget_data()
    {
        QTest::addColumn<QString>("linkTarget");
        QTest::addColumn<QString>("finalFile");
        // An empty target is replaced at run time by the absolute path of real/config.json.
        QTest::newRow("absolute") << "" << "real/config.json"; // filled in with the full path
        QTest::newRow("relative") << "real/config.json" << "real/config.json";
        // config.json points to second-link, which points to real/config.json. The write must
        // follow the whole chain.
        QTest::newRow("chain") << "second-link" << "real/config.json";
        // The link's target doesn't exist yet. The write creates the missing folder and the file
        // it names.
        QTest::newRow("dangling") << "missing/config.json" << "missing/config.json";
    }

    void writingOverALinkReplacesItsTarget()
    {
        QFETCH(QString, linkTarget);
        QFETCH(QString, finalFile);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("real")));
        QVERIFY(TestFiles::write(m_dir->filePath(QStringLiteral("real/config.json")), "old"));
        QVERIFY(QFile::link(QStringLiteral("real/config.json"), m_dir->filePath(QStringLiteral("second-link"))));
        if (linkTarget.isEmpty())
            linkTarget = m_dir->filePath(finalFile);
        const QString link = m_dir->filePath(QStringLiteral("config.json"));
        QVERIFY(QFile::link(linkTarget, link));

        QVERIFY(AtomicFile::write(link, "new", 0600).ok());
        // The link itself stays with the same text. Only the file at its end is replaced.
        QCOMPARE(TestFiles::linkText(link), linkTarget); // still the same link
        QCOMPARE(TestFiles::read(m_dir->filePath(finalFile)), QByteArray("new"));
        QCOMPARE(TestFiles::mode(m_dir->filePath(finalFile)), 0600);
    }

    void writeNewNeverReplaces_data()
    {
        QTest::addColumn<QString>("existing"); // "file", "folder", "link" or "" for nothing
        QTest::newRow("nothing there") << "";
        QTest::newRow("a file") << "file";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a dangling link") << "link";
    }

    void writeNewNeverReplaces()
    {
        QFETCH(QString, existing);
        const QString path = m_dir->filePath(QStringLiteral("keys/secrets.json"));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("keys")));
        if (existing == QLatin1String("file"))
            QVERIFY(TestFiles::write(path, "theirs"));
        else if (existing == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (existing == QLatin1String("link"))
            QVERIFY(QFile::link(QStringLiteral("nowhere"), path));

        // writeNew must report exists for any entry at the path, including a dangling link it does
        // not follow.
        const AtomicFile::Result result = AtomicFile::writeNew(path, "mine", 0600);
        if (existing.isEmpty()) {
            QVERIFY2(result.ok(), qPrintable(result.error));
            QCOMPARE(TestFiles::read(path), QByteArray("mine"));
            QCOMPARE(TestFiles::mode(path), 0600);
        } else {
            QCOMPARE(result.status, AtomicFile::Status::exists);
        }
        if (existing == QLatin1String("file"))
            QCOMPARE(TestFiles::read(path), QByteArray("theirs"));
        if (existing == QLatin1String("link"))
            QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("keys/nowhere"))));
        // Only the one entry may remain in keys: no temporary file from a refused write.
        QCOMPARE(TestFiles::entries(m_dir->filePath(QStringLiteral("keys"))),
                 QStringList{QStringLiteral("secrets.json")});
    }

    void writeNewReportsOtherFailuresApart()
    {
        ::bytesBeforeFailure = 2;
        AtomicFile::setWriteFunction(failingWrite);
        const QString path = m_dir->filePath(QStringLiteral("secrets.json"));
        const AtomicFile::Result result = AtomicFile::writeNew(path, "mine", 0600);
        QCOMPARE(result.status, AtomicFile::Status::failed);
        QVERIFY(!result.error.isEmpty());
        // A failed writeNew leaves the folder empty, with no partial secrets.json.
        QVERIFY(TestFiles::entries(m_dir->path()).isEmpty());
    }

    // Eight threads race to create the same file, each writing its own index. Exactly one may win,
    // and the file must hold the winner's bytes.
    void writeNewHasOneWinnerAmongRacers()
    {
        const QString path = m_dir->filePath(QStringLiteral("secrets.json"));
        std::vector<AtomicFile::Result> results(8);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < results.size(); ++i) {
            // Each thread writes only its own slot of results, so the shared capture by reference
            // is never written by two threads.
            threads.emplace_back([&results, &path, i] {
                results[i] = AtomicFile::writeNew(path, QByteArray::number(qulonglong(i)), 0600);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        const auto winner = std::find_if(results.begin(), results.end(),
                                         [](const AtomicFile::Result& r) { return r.ok(); });
        QVERIFY(winner != results.end());
        // With one ok result found, all seven others must be exists and none failed.
        QCOMPARE(std::count_if(results.begin(), results.end(),
                               [](const AtomicFile::Result& r) { return r.status == AtomicFile::Status::exists; }),
                 qsizetype(results.size() - 1));
        // The winner's position is its index, and that index is exactly the text the file must
        // hold.
        QCOMPARE(TestFiles::read(path), QByteArray::number(qulonglong(winner - results.begin())));
        QCOMPARE(TestFiles::entries(m_dir->path()), QStringList{QStringLiteral("secrets.json")});
    }

private:
    // Held in an optional so init can replace it with a fresh folder before each test.
    std::optional<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
