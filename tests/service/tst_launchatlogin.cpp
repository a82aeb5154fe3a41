// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ConfigStore.h"
#include "LaunchAtLogin.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Returns the whole file decoded as UTF-8, or an empty string when it cannot be opened, so a
// missing entry compares as empty instead of stopping the test here.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Splits an Exec value back into its arguments the way a desktop reads it:
// the string escapes first, then the quoting, then "%%". None for a value a
// desktop would reject.
std::optional<QStringList> parseExec(const QString& value)
{
    // First pass resolves the string-level backslash escapes: a backslash followed by s becomes a
    // space, so "a\sb" becomes "a b". A trailing lone backslash, or any escape other than \s, \n,
    // \t, \r and \\, rejects the value.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\')) {
            unescaped += value[i];
            continue;
        }
        // The pre-increment steps past the backslash. Reaching the end means the escape has no
        // character to act on.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case 's': unescaped += QLatin1Char(' '); break;
        case 'n': unescaped += QLatin1Char('\n'); break;
        case 't': unescaped += QLatin1Char('\t'); break;
        case 'r': unescaped += QLatin1Char('\r'); break;
        case '\\': unescaped += QLatin1Char('\\'); break;
        default: return std::nullopt;
        }
    }

    // These characters may appear in an argument only inside double quotes, and meeting one
    // unquoted rejects the value. The space is handled separately as the separator, and the double
    // quote opens a quoted argument.
    const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    QStringList arguments;
    QString current;
    // Tells whether anything, even an empty pair of quotes, has been collected. Runs of spaces
    // then add no empty arguments, while "" still adds one empty argument.
    bool inArgument = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (c == QLatin1Char(' ')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            if (inArgument)
                return std::nullopt;
            // Reads up to the closing quote. Inside quotes a backslash may only escape ", `, $ or
            // another backslash, and only the escaped character is kept. An unterminated quote
            // rejects the whole value.
            for (++i;; ++i) {
                if (i == unescaped.size())
                    return std::nullopt;
                if (unescaped[i] == QLatin1Char('"'))
                    break;
                if (unescaped[i] == QLatin1Char('\\')) {
                    if (++i == unescaped.size() || !QStringLiteral("\"`$\\").contains(unescaped[i]))
                        return std::nullopt;
                }
                current += unescaped[i];
            }
            // Plain characters after the closing quote keep extending the same argument. A second
            // quote without a space before it is rejected by the check above.
            inArgument = true;
        } else if (reserved.contains(c)) {
            return std::nullopt;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The last argument has no trailing space to close it, so it is added here.
    if (inArgument)
        arguments << current;

    // Third pass, per argument: "%%" becomes "%". Any other percent sequence, including a trailing
    // "%", rejects the value, so the parsed list matches the program only if every literal percent
    // was doubled.
    for (QString& argument : arguments) {
        QString plain;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] == QLatin1Char('%')) {
                if (++i == argument.size() || argument[i] != QLatin1Char('%'))
                    return std::nullopt; // a field code
            }
            plain += argument[i];
        }
        argument = plain;
    }
    return arguments;
}

// Returns the text after "Exec=" on the first line that starts with it, or an empty string when
// there is none. MultilineOption makes ^ and $ match at each line, and "." stops at the newline.
QString execLine(const QString& entry)
{
    // Static, so the pattern is compiled once for every call.
    static const QRegularExpression exec(QStringLiteral("^Exec=(.*)$"), QRegularExpression::MultilineOption);
    return exec.match(entry).captured(1);
}

} // namespace

class TestLaunchAtLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void registerAndUnregister();
    void awkwardInstallPaths_data();
    void awkwardInstallPaths();
    void refusedWrite();
    void refusedRemoval();
    void pathThatCannotBeWritten();
    void applyStoresOnlyWhatWasAccepted();
    void followsAMovedProgram_data();
    void followsAMovedProgram();

private:
    // Recreated in init() before each test function and data row, so every case starts from an
    // empty configuration folder. Replacing the old one deletes its files.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestLaunchAtLogin::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Points the configuration folder at the temporary home so the entry is written there. The
    // comparison below fails if entryPath() does not read the variable at each call, since every
    // test row sets a new folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->path()));
    QCOMPARE(LaunchAtLogin::entryPath(), m_home->path() + QStringLiteral("/autostart/pelorin-hub.desktop"));
}

void TestLaunchAtLogin::registerAndUnregister()
{
    const QString path = LaunchAtLogin::entryPath();
    // The entry must match byte for byte, in this key order. A program path that needs no quoting
    // is written bare, followed by --login.
    QVERIFY(LaunchAtLogin::set(true, QStringLiteral("/usr/bin/pelorin-hub")));
    QCOMPARE(readText(path), QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Pelorin Hub\n"
                                            "Exec=/usr/bin/pelorin-hub --login\n"
                                            "Icon=pelorin-hub\n"
                                            "Terminal=false\n"
                                            "X-GNOME-Autostart-Delay=5\n"
                                            "X-KDE-autostart-after=panel\n"
                                            "X-LXQt-Need-Tray=true\n"));

    // Registering again replaces the entry, for a program that moved.
    QVERIFY(LaunchAtLogin::set(true, QStringLiteral("/opt/pelorin/pelorin-hub")));
    QCOMPARE(execLine(readText(path)), QStringLiteral("/opt/pelorin/pelorin-hub --login"));

    // Unregistering deletes the entry file itself.
    QVERIFY(LaunchAtLogin::set(false, QStringLiteral("/opt/pelorin/pelorin-hub")));
    QVERIFY(!QFile::exists(path));
    // Nothing to remove counts as done.
    QVERIFY(LaunchAtLogin::set(false));
}

// Each row pairs an install path with its expected Exec value. In these raw strings, a doubled
// backslash is two characters in the file: the string-level escape of the single backslash that
// the quoting adds.
void TestLaunchAtLogin::awkwardInstallPaths_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");

    QTest::newRow("spaces") << "/opt/My Apps/pelorin-hub" << R"("/opt/My Apps/pelorin-hub" --login)";
    QTest::newRow("double quotes") << R"(/opt/"best"/pelorin-hub)" << R"("/opt/\\"best\\"/pelorin-hub" --login)";
    QTest::newRow("single quote") << "/home/o'neil/pelorin-hub" << R"("/home/o'neil/pelorin-hub" --login)";
    QTest::newRow("dollar") << "/opt/$HOME/pelorin-hub" << R"("/opt/\\$HOME/pelorin-hub" --login)";
    // A percent only needs doubling, and nothing here forces quotes.
    QTest::newRow("percent") << "/opt/100%/pelorin-hub" << "/opt/100%%/pelorin-hub --login";
    // Doubling applies inside quotes too. Without it the final "%f" would read as a field code.
    QTest::newRow("percent in quotes") << "/opt/100% sure/%f" << R"("/opt/100%% sure/%%f" --login)";
    QTest::newRow("backslash") << R"(/opt/back\slash/pelorin-hub)" << R"("/opt/back\\\\slash/pelorin-hub" --login)";
    QTest::newRow("backtick and parentheses") << "/opt/`x` (copy)/pelorin-hub"
                                              << R"("/opt/\\`x\\` (copy)/pelorin-hub" --login)";
    // Non-ASCII letters need neither quoting nor escaping.
    QTest::newRow("non-ASCII") << "/home/zoë/Программы/pelorin-hub" << "/home/zoë/Программы/pelorin-hub --login";
    // The program holds a real tab and newline. The expected value writes them as the string
    // escapes \t and \n inside quotes.
    QTest::newRow("tab and newline") << "/opt/a\tb\nc/pelorin-hub" << R"("/opt/a\tb\nc/pelorin-hub" --login)";
}

void TestLaunchAtLogin::awkwardInstallPaths()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);

    // Three checks per row: the exact Exec text, that parseExec() reads it back as exactly the
    // program and --login, and that the external validator reports no error.
    QVERIFY(LaunchAtLogin::set(true, program));
    const QString entry = readText(LaunchAtLogin::entryPath());
    QCOMPARE(execLine(entry), exec);
    QCOMPARE(parseExec(execLine(entry)), std::optional(QStringList{program, QStringLiteral("--login")}));

    // The validator is looked up on PATH. Without it the row is skipped, after the first two
    // checks have already passed.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed (Debian: apt-get install desktop-file-utils)");
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, {LaunchAtLogin::entryPath()});
    // Waits up to 30 s. The channels are merged so that a failure shows everything the validator
    // printed.
    QVERIFY(validate.waitForFinished(30000));
    const QString output = QString::fromUtf8(validate.readAll());
    // Any "error" in the output counts as failure, even with exit code 0.
    QVERIFY2(validate.exitCode() == 0 && !output.contains(QLatin1String("error")), qPrintable(output));
}

void TestLaunchAtLogin::refusedWrite()
{
    // A folder at the entry's own path makes the write fail without touching permissions.
    QVERIFY(QDir().mkpath(LaunchAtLogin::entryPath()));
    // QTest fails the test if an ignored message never arrives. The pattern also requires a
    // non-empty reason after the colon.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[LaunchAtLogin\\] failed to register: .+")));
    QVERIFY(!LaunchAtLogin::set(true, QStringLiteral("/usr/bin/pelorin-hub")));
    // The failed registration must leave the folder in place.
    QVERIFY(QFileInfo(LaunchAtLogin::entryPath()).isDir());
}

void TestLaunchAtLogin::refusedRemoval()
{
    // A folder in the entry's place is not ours to remove.
    QVERIFY(QDir().mkpath(LaunchAtLogin::entryPath()));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^\\[LaunchAtLogin\\] failed to unregister: .+")));
    QVERIFY(!LaunchAtLogin::set(false));
    QVERIFY(QFileInfo(LaunchAtLogin::entryPath()).isDir());
}

void TestLaunchAtLogin::pathThatCannotBeWritten()
{
    // A path holding the bell control character, unlike the tab and newline accepted above, must
    // be refused with a reason naming a control character, and no file may be created.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^\\[LaunchAtLogin\\] failed to register: .*control character")));
    QVERIFY(!LaunchAtLogin::set(true, QStringLiteral("/opt/bell\a/pelorin-hub")));
    QVERIFY(!QFile::exists(LaunchAtLogin::entryPath()));
}

void TestLaunchAtLogin::applyStoresOnlyWhatWasAccepted()
{
    // Builds a store on the same file each time it is called, so a later load() shows only what an
    // earlier instance saved.
    const QString configFile = m_home->filePath(QStringLiteral("config.json"));
    auto load = [&] {
        return std::make_unique<ConfigStore>(configFile, m_home->filePath(QStringLiteral("Pelorin")),
                                             [] { return QStringLiteral("127.0.0.1"); });
    };
    auto config = load();
    QVERIFY(!config->launchAtLogin());

    // Blocking the entry path with a folder makes registration fail. apply() must then return
    // false and keep the setting off.
    QVERIFY(QDir().mkpath(LaunchAtLogin::entryPath()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[LaunchAtLogin\\] failed to register")));
    QVERIFY(!LaunchAtLogin::apply(*config, true));
    QVERIFY(!config->launchAtLogin());

    // rmdir only removes an empty folder. Freeing the path lets the next apply() write the entry.
    QVERIFY(QDir().rmdir(LaunchAtLogin::entryPath()));
    QVERIFY(LaunchAtLogin::apply(*config, true));
    QVERIFY(config->launchAtLogin());
    QVERIFY(QFile::exists(LaunchAtLogin::entryPath()));
    QVERIFY(load()->launchAtLogin()); // saved

    // Turning it off removes the file and also saves false, as the fresh load() shows.
    QVERIFY(LaunchAtLogin::apply(*config, false));
    QVERIFY(!QFile::exists(LaunchAtLogin::entryPath()));
    QVERIFY(!load()->launchAtLogin());
}

void TestLaunchAtLogin::followsAMovedProgram_data()
{
    // enabled is the stored setting passed to followProgram(), program is the running program's
    // path, and rewritten is the result expected from it.
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("entryProgram"); // empty: no entry
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("rewritten");

    const QString installed = QStringLiteral("/usr/bin/pelorin-hub");
    const QString built = QStringLiteral("/home/ana/src/hub/build/src/pelorin-hub");
    const QString spaced = QStringLiteral("/opt/My Apps/pelorin-hub");
    // Only a rewrite is expected when the setting is on, an entry exists and it names another
    // program. A quoted path equal to the program counts as the same.
    QTest::newRow("moved") << true << built << installed << true;
    QTest::newRow("moved into a path with spaces") << true << installed << spaced << true;
    QTest::newRow("same program") << true << installed << installed << false;
    QTest::newRow("same program, quoted") << true << spaced << spaced << false;
    QTest::newRow("launch at login off") << false << built << installed << false;
    QTest::newRow("entry removed by the user") << true << QString() << installed << false;
}

void TestLaunchAtLogin::followsAMovedProgram()
{
    QFETCH(bool, enabled);
    QFETCH(QString, entryProgram);
    QFETCH(QString, program);
    QFETCH(bool, rewritten);

    const QString path = LaunchAtLogin::entryPath();
    QByteArray before;
    // An empty entryProgram leaves no entry, standing for one the user deleted. followProgram()
    // must not create it.
    if (!entryProgram.isEmpty()) {
        QVERIFY(LaunchAtLogin::set(true, entryProgram));
        // A line the user added survives when the entry is left alone.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("Comment=mine\n");
        file.close();
        // Snapshot including the added line. It is compared byte for byte when the entry must stay
        // untouched.
        before = readText(path).toUtf8();
    }

    // A rewrite must equal exactly what entry(program) produces, so the user's added line is gone
    // in that case.
    QCOMPARE(LaunchAtLogin::followProgram(enabled, program), rewritten);
    if (entryProgram.isEmpty())
        QVERIFY(!QFile::exists(path));
    else if (rewritten)
        QCOMPARE(readText(path).toUtf8(), LaunchAtLogin::entry(program));
    else
        QCOMPARE(readText(path).toUtf8(), before);
}

// Runs the tests on a QCoreApplication. The .moc include supplies the meta-object code for the
// class declared in this file.
QTEST_GUILESS_MAIN(TestLaunchAtLogin)
#include "tst_launchatlogin.moc"
