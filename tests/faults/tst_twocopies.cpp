// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// Two copies of the Hub started at the same instant, over and over, in a
// temporary home: each time exactly one keeps running and holds the lock,
// and the other hands over and ends with status 0.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// A Hub built with the sanitizers starts several times slower.
constexpr int rounds = 20;
#else
// Each round forks two Hubs and then stops the survivor, so this count sets both the run time and
// how many chances a race between the copies gets to show.
constexpr int rounds = 100;
#endif

// A process's end, while it runs: nothing yet.
std::optional<int> endedWith(pid_t pid)
{
    // waitpid with WNOHANG returns 0 while the child runs and the pid once it has ended, which
    // also reaps it; a later call for the same pid no longer reports that end, so callers keep the
    // first result.
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid ? std::optional(status) : std::nullopt;
}

QString statusText(int status)
{
    // Without WUNTRACED, waitpid reports only ended children, so a status is either a normal exit
    // or a signal, for example "exit 127" when execve failed in the child.
    return WIFEXITED(status) ? QStringLiteral("exit %1").arg(WEXITSTATUS(status))
                             : QStringLiteral("signal %1").arg(WTERMSIG(status));
}

} // namespace

class TestTwoCopies : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    // Entries as "NAME=value" bytes, filled once in initTestCase and shared by every child; they
    // stay non-const because execve takes an array of char pointers.
    std::vector<QByteArray> m_environment;

    // Starts the Hub in a child that first waits until `gate` closes, with
    // its standard error in `log`.
    pid_t startAtGate(int gate[2], const QByteArray& log)
    {
        // The argument and environment arrays are built before fork, so between fork and execve
        // the child makes only plain system calls.
        std::vector<char*> environment;
        for (QByteArray& entry : m_environment)
            environment.push_back(entry.data());
        environment.push_back(nullptr);
        // Copied into a writable array because execve's argument array holds char pointers.
        char program[] = PELORIN_HUB_BINARY;
        char* arguments[] = {program, nullptr};

        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char byte = 0;
            // read blocks until every write end is closed and then returns 0; each child closed
            // its own write end, and the parent closes its ends after starting both, so both
            // children leave this loop together. Only an interrupted read is retried.
            while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {}
            // O_TRUNC gives each round's log only that round's standard error, which the failure
            // messages quote.
            const int output = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int nothing = ::open("/dev/null", O_RDWR);
            ::dup2(nothing, 0);
            ::dup2(nothing, 1);
            ::dup2(output, 2);
            ::execve(program, arguments, environment.data());
            ::_exit(127);
        }
        // In the parent a failed fork gives -1, which the caller's check on both pids catches.
        return pid;
    }

    QByteArray logOf(const QString& name) const
    {
        QFile file(m_home.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The pid the lock file names.
    QByteArray lockHolder() const
    {
        // The Hub's lock file under the XDG_CONFIG_HOME set in initTestCase; its first line holds
        // the holder's pid.
        QFile lock(m_home.filePath(QStringLiteral("config/TessalyHub/hub.lock")));
        return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Owner-only permissions, as the XDG base directory rules ask of a runtime directory.
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("run"))));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Keeps the inherited environment minus anything that would point the Hub at the user's
        // home, config, runtime folder or display; the entries pushed after the loop put those
        // back inside the temporary folder, with the offscreen platform.
        for (const QString& entry : QProcessEnvironment::systemEnvironment().toStringList()) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            if (name != QLatin1String("HOME") && !name.startsWith(QLatin1String("XDG_"))
                && name != QLatin1String("DISPLAY") && name != QLatin1String("WAYLAND_DISPLAY")
                && name != QLatin1String("DESKTOP_STARTUP_ID") && name != QLatin1String("QT_QPA_PLATFORM"))
                m_environment.push_back(entry.toLocal8Bit());
        }
        m_environment.push_back("HOME=" + QFile::encodeName(m_home.path()));
        m_environment.push_back("XDG_CONFIG_HOME=" + QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
        m_environment.push_back("XDG_RUNTIME_DIR=" + QFile::encodeName(m_home.filePath(QStringLiteral("run"))));
        m_environment.push_back("QT_QPA_PLATFORM=offscreen");
    }

    void exactlyOneKeepsRunning()
    {
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < rounds; ++round) {
            int gate[2];
            // A fresh gate each round; O_CLOEXEC keeps its ends from surviving into the Hubs after
            // execve.
            QVERIFY(::pipe2(gate, O_CLOEXEC) == 0);
            const QByteArray logs[] = {QFile::encodeName(m_home.filePath(QStringLiteral("a.log"))),
                                       QFile::encodeName(m_home.filePath(QStringLiteral("b.log")))};
            // Both children wait on the same read end, so neither starts the Hub before the other
            // exists.
            const pid_t copies[] = {startAtGate(gate, logs[0]), startAtGate(gate, logs[1])};
            ::close(gate[0]);
            ::close(gate[1]); // both start now
            // Checked only after the gate is closed, so a failed second fork still lets the first
            // child go on.
            QVERIFY(copies[0] > 0 && copies[1] > 0);

            // One copy ends by itself.
            std::optional<int> ended[2];
            // A child is polled only until its end is seen, because endedWith reaps it and a
            // second call would report nothing.
            const bool oneEnded = QTest::qWaitFor([&] {
                for (int i = 0; i < 2; ++i) {
                    if (!ended[i])
                        ended[i] = endedWith(copies[i]);
                }
                return ended[0] || ended[1];
            }, 30000);
            const QString context = QStringLiteral("round %1:\nfirst copy: %2\nsecond copy: %3")
                                        .arg(round)
                                        .arg(QString::fromLocal8Bit(logOf(QStringLiteral("a.log"))),
                                             QString::fromLocal8Bit(logOf(QStringLiteral("b.log"))));
            QVERIFY2(oneEnded, qPrintable(context));
            // Both ending means no copy kept running.
            QVERIFY2(!(ended[0] && ended[1]), qPrintable(context));
            // After the two checks above exactly one end is set, and its index names the copy that
            // handed over.
            const int loser = ended[0] ? 0 : 1;
            const pid_t winner = copies[1 - loser];
            QVERIFY2(WIFEXITED(*ended[loser]) && WEXITSTATUS(*ended[loser]) == 0,
                     qPrintable(statusText(*ended[loser]) + QLatin1Char('\n') + context));

            // The other runs on and holds the lock.
            QTest::qWait(100);
            // After a short wait the winner must still run, and the lock file's first line must
            // equal its pid, e.g. "4821" for pid 4821.
            QVERIFY2(!endedWith(winner), qPrintable(context));
            QCOMPARE(lockHolder(), QByteArray::number(winner));

            ::kill(winner, SIGTERM);
            std::optional<int> last;
            // The winner must end on SIGTERM within 20 seconds with status 0; reaping it here
            // means the next round's copies start with no Hub running.
            QVERIFY(QTest::qWaitFor([&] { return (last = endedWith(winner)).has_value(); }, 20000));
            QVERIFY2(WIFEXITED(*last) && WEXITSTATUS(*last) == 0, qPrintable(statusText(*last) + QLatin1Char('\n') + context));
        }
        qInfo("%d rounds of two copies in %lld ms", rounds, clock.elapsed());
    }
};

QTEST_GUILESS_MAIN(TestTwoCopies)
#include "tst_twocopies.moc"
