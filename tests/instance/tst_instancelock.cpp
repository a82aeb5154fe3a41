// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestInstanceLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the lock file's text and the expected pid, app path and command flag; a pid
    // of 0 marks text that must not parse.
    void parseHolder_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("pid");
        QTest::addColumn<QString>("appPath");
        QTest::addColumn<bool>("command");
        QTest::newRow("written form") << QByteArray("812\n/opt/pelorin/pelorin-hub\n") << 812 << "/opt/pelorin/pelorin-hub" << false;
        QTest::newRow("no final line feed") << QByteArray("812\n/a b/hub") << 812 << "/a b/hub" << false;
        QTest::newRow("plus sign") << QByteArray("+812\n/x\n") << 812 << "/x" << false;
        // The pid must fit a signed 32-bit int: 2147483647 parses, and one more is refused in a
        // row below.
        QTest::newRow("largest pid") << QByteArray("2147483647\n/x\n") << 2147483647 << "/x" << false;
        // The pid line needs its line feed, and the path line after it must not be empty, as the
        // empty-path and truncated rows also show.
        QTest::newRow("no line feed") << QByteArray("812") << 0 << "" << false;
        QTest::newRow("zero") << QByteArray("0\n/x\n") << 0 << "" << false;
        QTest::newRow("negative") << QByteArray("-5\n/x\n") << 0 << "" << false;
        QTest::newRow("overflows 32 bits") << QByteArray("2147483648\n/x\n") << 0 << "" << false;
        // A leading plus is accepted, but space before the digits or a sign with no digits is
        // refused.
        QTest::newRow("space before digits") << QByteArray(" 812\n/x\n") << 0 << "" << false;
        QTest::newRow("sign alone") << QByteArray("+\n/x\n") << 0 << "" << false;
        QTest::newRow("empty path") << QByteArray("812\n\n") << 0 << "" << false;
        QTest::newRow("truncated file") << QByteArray("") << 0 << "" << false;
        // A third line of exactly "command" sets the flag; any other third line, such as
        // "commander", still parses with the flag off.
        QTest::newRow("a command") << QByteArray("812\n/x\ncommand\n") << 812 << "/x" << true;
        QTest::newRow("another third line") << QByteArray("812\n/x\ncommander\n") << 812 << "/x" << false;
    }

    void parseHolder()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, pid);
        QFETCH(QString, appPath);
        QFETCH(bool, command);
        const auto holder = InstanceLock::parseHolder(text);
        // 0 is never a valid holder pid, so it doubles as the table's mark for a refused parse.
        if (pid == 0) {
            QVERIFY(!holder);
        } else {
            QVERIFY(holder);
            QCOMPARE(holder->pid, pid);
            QCOMPARE(holder->appPath, appPath);
            QCOMPARE(holder->command, command);
        }
    }

    void firstLockCreatesFolderAndRecordsHolder()
    {
        QTemporaryDir dir;
        // Two folders below the temporary one are missing, so acquire must create the whole path.
        const QString path = dir.path() + "/new/TessalyHub/hub.lock";
        InstanceLock lock(path);
        QVERIFY(lock.acquire("/opt/pelorin/pelorin-hub", 812));
        QVERIFY(lock.isHeld());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The record is the pid line then the app path line, each ending in a line feed.
        QCOMPARE(file.readAll(), QByteArray("812\n/opt/pelorin/pelorin-hub\n"));
        QCOMPARE(lock.holder(), (InstanceLock::Holder{812, "/opt/pelorin/pelorin-hub"}));
        // A lock that is already held succeeds when asked again, even with another path and pid.
        QVERIFY(lock.acquire("/elsewhere", 1));
    }

    void heldLockRefusesSecondAndFreesOnDestruction()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/hub.lock";
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // A stale record, longer than what the next holder writes, so acquire must take over
            // such a file without its leftover text showing in the holder.
            old.write("99999\n/a/much/longer/stale/path/from/a/crashed/copy\n");
        }
        auto first = std::make_unique<InstanceLock>(path);
        QVERIFY(first->acquire("/first", 100));
        QCOMPARE(first->holder()->appPath, QString("/first"));

        InstanceLock second(path);
        // second must not take over while first holds, yet it still reads the holder from the
        // file: pid 100.
        QVERIFY(!second.acquire("/second", 200));
        QVERIFY(!second.isHeld());
        QCOMPARE(second.holder()->pid, 100);

        // Destroying the holder frees the lock, so the same object can now take it in the command
        // role.
        first.reset();
        QVERIFY(second.acquire("/second", 200, InstanceLock::Role::command));
        QCOMPARE(second.holder(), (InstanceLock::Holder{200, "/second", true}));
    }

    void unopenableLockFileRunsUnprotected()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/hub.lock";
        // Opening a folder as the lock file fails with a fixed errno, which the expected warning
        // quotes.
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be
        InstanceLock lock(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Hub\\] couldn't open the lock file .*hub.lock: errno 21$"));
        // acquire returns true so the Hub runs without a lock, while isHeld reports that nothing
        // is held; an ignored message that never arrives also fails the test.
        QVERIFY(lock.acquire("/x", 1));
        QVERIFY(!lock.isHeld());
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
