// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubPaths.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "LocState.h"

#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The settings key that holds the language choice; store and stored use it to set and read it
// behind Loc's back.
const QString kLanguage = QStringLiteral("language");

// Points the Hub's folder at another config home while alive.
class ConfigHome
{
public:
    // Saves the current value so the destructor can put it back when the scope ends.
    explicit ConfigHome(const QString& path)
        : m_old(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path));
    }
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", m_old); }

private:
    QByteArray m_old;
};

// A null value removes the key, giving the "no setting" case; any other value, even an empty one,
// is written as is.
void store(const QString& value)
{
    const auto settings = HubPaths::settings();
    if (value.isNull())
        settings->remove(kLanguage);
    else
        settings->setValue(kLanguage, value);
}

QVariant stored()
{
    return HubPaths::settings()->value(kLanguage);
}

} // namespace

class TestLoc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void firstUseFollowsPreferred();
    void resolve_data();
    void resolve();
    void setting_data();
    void setting();
    void choose_data();
    void choose();
    void translate_data();
    void translate();
    void fill_data();
    void fill();
    void filledTranslation();
    void stateFollowsLanguage();
    void freshProcess_data();
    void freshProcess();

private:
    // Puts the language into a known state under the given preferred
    // languages: the setting `start` and the language it resolves to.
    void startFrom(const QString& start, const QStringList& preferred);

    QTemporaryDir m_config;
    QStringList m_preferred;
};

void TestLoc::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    m_preferred = {QStringLiteral("es-419"), QStringLiteral("en-US")};
    // The source reads m_preferred on each call, so tests change the system languages just by
    // assigning it; XDG_CONFIG_HOME is set first so every setting lands in the temporary folder.
    Loc::setPreferredLanguagesSource([this] { return m_preferred; });
}

// Runs before anything else asks for the language in this process.
void TestLoc::firstUseFollowsPreferred()
{
    // No key is stored, so the setting reads as auto and the first preferred entry decides: es-419
    // gives es.
    QCOMPARE(Loc::setting(), QStringLiteral("auto"));
    QCOMPARE(Loc::current(), QStringLiteral("es"));
    QCOMPARE(Loc::t(QStringLiteral("Cancel")), QStringLiteral("Cancelar"));
    // Nothing has been chosen yet, so the flag is still off.
    QCOMPARE(Loc::returnToLanguageCard(), false);
}

void TestLoc::resolve_data()
{
    // hasSetting tells a missing key apart from an empty string: resolve receives an empty
    // optional in one case and an empty value in the other.
    QTest::addColumn<bool>("hasSetting");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    // Only the primary subtag counts: es-419 resolves to es.
    QTest::newRow("no setting, es-419 then en-US") << false << QString() << QStringList{"es-419", "en-US"} << "es";
    // With no setting and no preferred languages the result is en.
    QTest::newRow("no setting, no preferred") << false << QString() << none << "en";
    QTest::newRow("es, English system") << true << "es" << QStringList{"en-US"} << "es";
    QTest::newRow("en, Spanish system") << true << "en" << QStringList{"es-MX"} << "en";
    QTest::newRow("auto, es_ES") << true << "auto" << QStringList{"es_ES"} << "es";
    // Preferred tags match regardless of case, and an underscore works like a hyphen, as es_ES
    // above shows.
    QTest::newRow("upper case ES-419") << false << QString() << QStringList{"ES-419"} << "es";
    QTest::newRow("en-GB") << false << QString() << QStringList{"en-GB", "es"} << "en";
    QTest::newRow("pt-BR") << false << QString() << QStringList{"pt-BR"} << "en";
    // Only the first preferred entry decides: fr is not supported, so the result is en even though
    // es follows it.
    QTest::newRow("fr before es") << false << QString() << QStringList{"fr", "es"} << "en";
    // A setting other than en or es, such as fr, falls back to the preferred languages as auto
    // does.
    QTest::newRow("fr setting follows system") << true << "fr" << QStringList{"es-MX"} << "es";
    // Settings are case-sensitive: ES is not es, so en-US decides and the result is en.
    QTest::newRow("ES setting is not es") << true << "ES" << QStringList{"en-US"} << "en";
    // An empty setting also behaves as auto.
    QTest::newRow("empty setting") << true << "" << QStringList{"es"} << "es";
}

void TestLoc::resolve()
{
    QFETCH(bool, hasSetting);
    QFETCH(QString, setting);
    QFETCH(QStringList, preferred);
    QFETCH(QString, expected);

    const std::optional<QString> given = hasSetting ? std::optional(setting) : std::nullopt;
    QCOMPARE(Loc::resolve(given, preferred), expected);
}

void TestLoc::setting_data()
{
    QTest::addColumn<QString>("storedValue"); // null: no key
    QTest::addColumn<QString>("expected");

    QTest::newRow("absent") << QString() << "auto";
    QTest::newRow("en") << "en" << "en";
    QTest::newRow("es") << "es" << "es";
    // setting() normalizes what it reads: only en, es and auto come back, and anything else, even
    // ES, reads as auto.
    QTest::newRow("fr, written by hand") << "fr" << "auto";
    QTest::newRow("ES") << "ES" << "auto";
    QTest::newRow("auto") << "auto" << "auto";
}

void TestLoc::setting()
{
    QFETCH(QString, storedValue);
    QFETCH(QString, expected);

    store(storedValue);
    QCOMPARE(Loc::setting(), expected);
    // Removes the key again so later rows and slots start with no stored language.
    store(QString());
}

void TestLoc::startFrom(const QString& start, const QStringList& preferred)
{
    // Assigned before the choose calls so that an auto start resolves against these languages.
    m_preferred = preferred;
    // Through another explicit setting first, so `start` is resolved anew.
    Loc::choose(start == u"en" ? QStringLiteral("es") : QStringLiteral("en"));
    Loc::choose(start);
    // Clears the flag the two choose calls may have raised, so choose sees only what the choice
    // under test sets.
    Loc::setReturnToLanguageCard(false);
}

void TestLoc::choose_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QString>("value");
    // posts is how many changed signals the choice emits: one when the resolved language changes
    // and none otherwise, whatever happens to the stored value.
    QTest::addColumn<int>("posts");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("storedValue"); // null: no key

    const QStringList english{"en-US"};
    const QStringList spanish{"es-MX", "en-US"};
    // Choosing en while auto already gives en stores "en" yet emits nothing.
    QTest::newRow("en while automatic is English") << "auto" << english << "en" << 0 << "en" << "en";
    QTest::newRow("es from English") << "auto" << english << "es" << 1 << "es" << "es";
    QTest::newRow("en from es") << "es" << spanish << "en" << 1 << "en" << "en";
    QTest::newRow("es again") << "es" << english << "es" << 0 << "es" << "es";
    QTest::newRow("auto from es, English system") << "es" << english << "auto" << 1 << "en" << QString();
    // From es to auto on a Spanish system the language stays es, so there is no signal, but the
    // key is removed.
    QTest::newRow("auto from es, Spanish system") << "es" << spanish << "auto" << 0 << "es" << QString();
    QTest::newRow("auto from en, Spanish system") << "en" << spanish << "auto" << 1 << "es" << QString();
    // An unknown value leaves no key at all and resolves as auto, here to en.
    QTest::newRow("unknown value counts as auto") << "auto" << english << "fr" << 0 << "en" << QString();
}

void TestLoc::choose()
{
    QFETCH(QString, start);
    QFETCH(QStringList, preferred);
    QFETCH(QString, value);
    QFETCH(int, posts);
    QFETCH(QString, current);
    QFETCH(QString, storedValue);

    startFrom(start, preferred);
    // Created after startFrom, so its own choose calls are not counted.
    QSignalSpy changed(Loc::notifier(), &LocNotifier::changed);

    Loc::choose(value);

    QCOMPARE(changed.count(), posts);
    // The flag is raised exactly when a change was posted.
    QCOMPARE(Loc::returnToLanguageCard(), posts > 0);
    QCOMPARE(Loc::current(), current);
    // A choice of auto or of an unknown value leaves no key; en and es are stored as given.
    QCOMPARE(stored(), storedValue.isNull() ? QVariant() : QVariant(storedValue));
    QCOMPARE(Loc::t(QStringLiteral("Cancel")),
             current == u"es" ? QStringLiteral("Cancelar") : QStringLiteral("Cancel"));
}

void TestLoc::translate_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("es: a row") << "es" << "Cancel" << "Cancelar";
    QTest::newRow("es: product name, no row") << "es" << "Pelorin Hub" << "Pelorin Hub";
    QTest::newRow("es: empty") << "es" << "" << "";
    // Rows may start or end with spaces, and the Spanish keeps them: " and " becomes " y ".
    QTest::newRow("es: fragment keeps spaces") << "es" << " and " << " y ";
    QTest::newRow("es: trailing-space fragment") << "es" << "Today, " << "Hoy, ";
    // Lookup is exact: case and surrounding spaces must match a row, and text with no row comes
    // back unchanged, as every text does in English.
    QTest::newRow("es: case counts") << "es" << "cancel" << "cancel";
    QTest::newRow("es: spaces count") << "es" << "Cancel " << "Cancel ";
    QTest::newRow("es: not in the table") << "es" << "Nothing like this" << "Nothing like this";
    // Date patterns are rows too, so the Spanish order of day and month comes from the table.
    QTest::newRow("es: date pattern") << "es" << "MMM d, yyyy" << "d MMM yyyy";
    // Texts from the Linux rows translate like the shared ones.
    QTest::newRow("es: Linux row") << "es" << "Open in the file manager" << "Abrir en el administrador de archivos";
    QTest::newRow("es: Linux twin") << "es" << "This computer" << "Esta computadora";
    QTest::newRow("en: a row") << "en" << "Cancel" << "Cancel";
    QTest::newRow("en: empty") << "en" << "" << "";
}

void TestLoc::translate()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // Keeps the current preferred languages; only the explicit setting changes.
    startFrom(language, m_preferred);
    QCOMPARE(Loc::t(text), expected);
}

void TestLoc::fill_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");

    // fill replaces each {n} with args[n]; "Step {0} of {1}" with only "2" becomes "Step 2 of
    // {1}".
    QTest::newRow("in order") << "Backed up {0} from {1}" << QStringList{"3 photos", "Kitchen"}
                              << "Backed up 3 photos from Kitchen";
    QTest::newRow("reordered") << "{1} {0}" << QStringList{"a", "b"} << "b a";
    QTest::newRow("twice") << "{0} and {0}" << QStringList{"x"} << "x and x";
    QTest::newRow("missing argument stays") << "Step {0} of {1}" << QStringList{"2"} << "Step 2 of {1}";
    // An item with a format after a colon is not filled, even when its argument exists.
    QTest::newRow("format item stays") << "{0} · reached today's limit of {1:N0}{2}"
                                       << QStringList{"a", "500", "!"}
                                       << "a · reached today's limit of {1:N0}!";
    // Replacement is a single pass: an argument that reads "{1}" is inserted as is, not filled in
    // turn.
    QTest::newRow("argument with a placeholder") << "{0} {1} is connected" << QStringList{"{1}", "Kitchen"}
                                                 << "{1} Kitchen is connected";
    // Only braces around plain digits count: names, empty braces, a leading zero and unclosed
    // braces are left alone.
    QTest::newRow("not placeholders") << "{x} {} {01} { {0" << QStringList{"a", "b"} << "{x} {} {01} { {0";
    // An empty argument removes its placeholder and leaves nothing behind.
    QTest::newRow("empty argument") << "Step {0} of {1}, {2}{3}" << QStringList{"1", "2", "Pair", ""}
                                    << "Step 1 of 2, Pair";
    QTest::newRow("empty text") << "" << QStringList{"a"} << "";
}

void TestLoc::fill()
{
    QFETCH(QString, text);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);

    QCOMPARE(Loc::fill(text, args), expected);
}

void TestLoc::filledTranslation()
{
    startFrom(QStringLiteral("es"), m_preferred);
    // tf translates first and fills after, so the Spanish row's own order of {0} and {1} decides,
    // and "Kitchen" now comes first.
    QCOMPARE(Loc::tf(QStringLiteral("{0} {1} is connected"), QStringLiteral("de Alex"), QStringLiteral("Kitchen")),
             QStringLiteral("Kitchen de Alex está conectado"));
    // Non-string arguments become text: the int 2 and the C string "s".
    QCOMPARE(Loc::tf(QStringLiteral("{0} hour{1} ago"), 2, "s"), QStringLiteral("hace 2 horas"));
    // The empty string removes {2}, while {1:N0} keeps its braces even though 500 was passed.
    QCOMPARE(Loc::tf(QStringLiteral("{0} · reached today's limit of {1:N0}{2}"), QStringLiteral("x"), 500, QString()),
             QStringLiteral("x · alcanzó el límite de hoy de {1:N0}"));

    startFrom(QStringLiteral("en"), m_preferred);
    QCOMPARE(Loc::tf(QStringLiteral("Step {0} of {1}"), 12345, qint64(1234567)),
             QStringLiteral("Step 12345 of 1234567"));
    // A negative int, a double and a bool become "-7", "2.5" and "true".
    QCOMPARE(Loc::tf(QStringLiteral("{0} {1} {2}"), -7, 2.5, true), QStringLiteral("-7 2.5 true"));
    // With no arguments tf leaves placeholders in place.
    QCOMPARE(Loc::tf(QStringLiteral("{0} ago")), QStringLiteral("{0} ago"));
}

void TestLoc::stateFollowsLanguage()
{
    startFrom(QStringLiteral("en"), m_preferred);
    // The shared state object mirrors Loc::current, and currentChanged fires only when that value
    // changes.
    LocState* state = LocState::shared();
    QCOMPARE(state->current(), QStringLiteral("en"));
    QSignalSpy changed(state, &LocState::currentChanged);

    Loc::choose(QStringLiteral("es"));
    QCOMPARE(changed.count(), 1);
    // current is also readable by name as a property.
    QCOMPARE(state->property("current").toString(), QStringLiteral("es"));

    // Choosing es again, then auto with Spanish preferred, leaves the language es, so the count
    // stays at 1.
    Loc::choose(QStringLiteral("es"));
    m_preferred = {QStringLiteral("es")};
    Loc::choose(QStringLiteral("auto"));
    QCOMPARE(changed.count(), 1);

    Loc::choose(QStringLiteral("en"));
    QCOMPARE(changed.count(), 2);
    // The signal carries the new language as its first argument.
    QCOMPARE(changed.last().first().toString(), QStringLiteral("en"));
}

void TestLoc::freshProcess_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("storedValue"); // null: no key
    QTest::addColumn<QString>("choice");      // empty: none
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("changes");

    // Each row gives the probe's locale variables, an optional stored setting and choice, and what
    // the probe must report; here LANG es_MX gives es and keeps es_MX as the locale.
    QTest::newRow("LANG es_MX") << QStringList{"LANG=es_MX.UTF-8"} << QString() << ""
                                << "es" << "es_MX" << "auto" << 0;
    QTest::newRow("LANG en_GB keeps its formats") << QStringList{"LANG=en_GB.UTF-8"} << QString() << ""
                                                  << "en" << "en_GB" << "auto" << 0;
    // LANGUAGE outranks LANG for the language, and the locale becomes es_ES rather than LANG's
    // en_US.
    QTest::newRow("LANGUAGE before LANG") << QStringList{"LANG=en_US.UTF-8", "LANGUAGE=es:en"} << QString() << ""
                                          << "es" << "es_ES" << "auto" << 0;
    QTest::newRow("LANGUAGE en before Spanish LANG") << QStringList{"LANG=es_MX.UTF-8", "LANGUAGE=en"} << QString() << ""
                                                     << "en" << "en_US" << "auto" << 0;
    // LC_ALL outranks LANG, and its region, es_CO, is kept.
    QTest::newRow("LC_ALL before LANG") << QStringList{"LC_ALL=es_CO.UTF-8", "LANG=en_US.UTF-8"} << QString() << ""
                                        << "es" << "es_CO" << "auto" << 0;
    // The C locale gives English with en_US formats.
    QTest::newRow("C locale") << QStringList{"LANG=C"} << QString() << ""
                              << "en" << "en_US" << "auto" << 0;
    // A stored choice overrides the system: es on en_GB gives es with es_MX formats.
    QTest::newRow("es on an English system") << QStringList{"LANG=en_GB.UTF-8"} << "es" << ""
                                             << "es" << "es_MX" << "es" << 0;
    QTest::newRow("en on a Spanish system") << QStringList{"LANG=es_AR.UTF-8"} << "en" << ""
                                            << "en" << "en_US" << "en" << 0;
    // A stored fr reads as auto, so es_AR decides both the language and the locale.
    QTest::newRow("fr follows the system") << QStringList{"LANG=es_AR.UTF-8"} << "fr" << ""
                                           << "es" << "es_AR" << "auto" << 0;
    // Choosing es before first use still counts as one change, because auto would have given en.
    QTest::newRow("choose es before first use") << QStringList{"LANG=en_US.UTF-8"} << QString() << "es"
                                                << "es" << "es_MX" << "es" << 1;
    QTest::newRow("choose en while automatic is English") << QStringList{"LANG=en_US.UTF-8"} << QString() << "en"
                                                          << "en" << "en_US" << "en" << 0;
}

void TestLoc::freshProcess()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, storedValue);
    QFETCH(QString, choice);
    QFETCH(QString, current);
    QFETCH(QString, locale);
    QFETCH(QString, setting);
    QFETCH(int, changes);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    if (!storedValue.isNull()) {
        // Scoped to this block, so XDG_CONFIG_HOME is restored before the probe's environment is
        // built, while store writes into home's config folder.
        const ConfigHome pointed(home.path());
        store(storedValue);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Drops every inherited locale variable, so only the row's variables decide.
    for (const QString& name : env.keys()) {
        if (name.startsWith(u"LC_") || name == u"LANG" || name == u"LANGUAGE")
            env.remove(name);
    }
    for (const QString& pair : environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    // Points the probe at home, where store may have written the row's setting.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());

    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(LOC_PROBE),
                choice.isEmpty() ? QStringList() : QStringList{QStringLiteral("choose"), choice});
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);

    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    QHash<QString, QString> seen;
    // Splits each "name=value" line the probe prints at its first '='; the whole output goes into
    // every failure message.
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts))
        seen.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    const QByteArray context = output.toUtf8();

    QVERIFY2(seen.value(QStringLiteral("current")) == current, context);
    // Cancel's translation is read from the probe's output, so the table must follow the resolved
    // language in a fresh process too.
    QVERIFY2(seen.value(QStringLiteral("cancel")) == (current == u"es" ? u"Cancelar" : u"Cancel"), context);
    QVERIFY2(seen.value(QStringLiteral("locale")) == locale, context);
    QVERIFY2(seen.value(QStringLiteral("setting")) == setting, context);
    QVERIFY2(seen.value(QStringLiteral("changes")) == QString::number(changes), context);
}

QTEST_GUILESS_MAIN(TestLoc)
#include "tst_loc.moc"
