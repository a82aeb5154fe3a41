// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Loc.h"

#include "HubLog.h"
#include "HubPaths.h"
#include "LocNotifier.h"
#include "LocTable.h"

#include <QMutex>
#include <QSettings>

#include <atomic>

namespace {

const QString& languageKey()
{
    static const QString key = QStringLiteral("language");
    return key;
}

// A missing key gives an invalid variant and so nothing; any stored value, even an unknown one,
// comes back as text, and setting() and resolve() sort it out.
std::optional<QString> storedSetting()
{
    const QVariant value = HubPaths::settings()->value(languageKey());
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

// The source is read by spanish()'s first resolution, which may run on any thread, so the mutex
// guards the function.
struct PreferredSource
{
    QMutex mutex;
    Loc::PreferredLanguages function;
};

PreferredSource& preferredSource()
{
    static PreferredSource source;
    return source;
}

// Whether the current language is Spanish. Resolved once, whichever thread
// asks first; read with a plain load on every lookup afterwards.
std::atomic<bool>& spanish()
{
    static std::atomic<bool> flag{
        Loc::resolve(storedSetting(), Loc::preferredLanguages()) == u"es"};
    return flag;
}

bool returnFlag = false;

} // namespace

QString Loc::setting()
{
    const std::optional<QString> stored = storedSetting();
    if (stored == u"en" || stored == u"es")
        return *stored;
    return QStringLiteral("auto");
}

QString Loc::resolve(const std::optional<QString>& setting, const QStringList& preferred)
{
    // Only exact lower-case values win: "ES" or "fr" falls through to the preferred list, where
    // ["es-MX", "en"] gives "es" and an empty list gives "en".
    if (setting == u"en" || setting == u"es")
        return *setting;
    const QString first = preferred.isEmpty() ? QStringLiteral("en") : preferred.first();
    return first.toLower().startsWith(u"es") ? QStringLiteral("es") : QStringLiteral("en");
}

QString Loc::current()
{
    return spanish().load(std::memory_order_relaxed) ? QStringLiteral("es")
                                                     : QStringLiteral("en");
}

void Loc::choose(const QString& value)
{
    const QString chosen = (value == u"en" || value == u"es") ? value : QStringLiteral("auto");
    // The language in force before this choice, resolved now if nothing has
    // asked yet, so the stored value written below cannot hide the change.
    const bool wasSpanish = spanish().load();
    // Compared with setting(), so an unknown stored value such as "fr" already counts as "auto",
    // and choosing "auto" then leaves it in place.
    if (chosen == setting())
        return;

    {
        const auto settings = HubPaths::settings();
        if (chosen == u"auto")
            settings->remove(languageKey());
        else
            settings->setValue(languageKey(), chosen);
        settings->sync();
        if (settings->status() != QSettings::NoError)
            qCWarning(hubLog).noquote() << "[Loc] couldn't save the language setting";
    }

    // Resolved from the choice itself rather than re-read from the settings, so the switch happens
    // even when saving failed.
    const std::optional<QString> stored =
        chosen == u"auto" ? std::nullopt : std::optional<QString>(chosen);
    const bool nowSpanish = resolve(stored, preferredLanguages()) == u"es";
    // A choice that keeps the same language, such as "en" while "auto" already gave English, is
    // stored but raises no flag and no signal.
    if (nowSpanish == wasSpanish)
        return;
    spanish().store(nowSpanish);
    returnFlag = true;
    Q_EMIT notifier()->changed();
}

QString Loc::t(const QString& text)
{
    if (!spanish().load(std::memory_order_relaxed) || text.isEmpty())
        return text;
    const QHash<QString, QString>& table = LocTable::es();
    const auto found = table.constFind(text);
    if (found == table.cend() || found->isEmpty())
        return text;
    return *found;
}

QString Loc::fill(const QString& text, const QStringList& args)
{
    QString out;
    out.reserve(text.size() + 16 * args.size());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (text[i] == u'{') {
            qsizetype end = i + 1;
            // Collects at most four digits after the brace; "{12345}" stops at the fifth digit,
            // finds no closing brace there, and is copied as text.
            while (end < size && end - i <= 4 && text[end] >= u'0' && text[end] <= u'9')
                ++end;
            // end < size keeps a trailing "{12" from reading past the text; "{}" fails end > i +
            // 1.
            if (end > i + 1 && end < size && text[end] == u'}') {
                const QStringView digits = QStringView(text).mid(i + 1, end - i - 1);
                const int index = digits.toInt();
                // "{01}" is not "{1}": only the plain decimal form is a placeholder.
                if (index < args.size() && QString::number(index) == digits) {
                    out += args[index];
                    i = end + 1;
                    continue;
                }
            }
        }
        // Any character not starting a used placeholder is copied singly and the scan resumes
        // after it, so "{{0}" becomes "{" followed by args[0]; arguments go only into out and are
        // never rescanned.
        out += text[i];
        ++i;
    }
    return out;
}

QLocale Loc::locale()
{
    const QLocale system = QLocale::system();
    const QString language = current();
    // A system locale in the current language keeps the user's regional formats; a German system
    // with English current gives en_US instead.
    if (QLocale::languageToCode(system.language()) == language)
        return system;
    // Built once: wording asks for the locale once per line it writes.
    static const QLocale spanish(QStringLiteral("es_MX"));
    static const QLocale english(QStringLiteral("en_US"));
    return language == u"es" ? spanish : english;
}

LocNotifier* Loc::notifier()
{
    static LocNotifier notifier;
    return &notifier;
}

bool Loc::returnToLanguageCard()
{
    return returnFlag;
}

void Loc::setReturnToLanguageCard(bool value)
{
    returnFlag = value;
}

void Loc::setPreferredLanguagesSource(PreferredLanguages source)
{
    PreferredSource& shared = preferredSource();
    const QMutexLocker lock(&shared.mutex);
    shared.function = std::move(source);
}

QStringList Loc::preferredLanguages()
{
    PreferredLanguages function;
    {
        PreferredSource& shared = preferredSource();
        const QMutexLocker lock(&shared.mutex);
        // The function is copied under the lock and called after it is released, so a slow source
        // holds no lock while it runs.
        function = shared.function;
    }
    return function ? function() : QLocale::system().uiLanguages();
}
