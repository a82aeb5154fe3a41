// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <type_traits>

class LocNotifier;

// The language of the Hub's texts ("en" or "es") and the lookup every shown
// text passes through. Texts are written in English; t() returns the Spanish
// text from LocTable when the current language is Spanish.
//
// All functions are for the main thread, except t(), tf() and fill(), which
// any thread may call.
class Loc
{
public:
    Loc() = delete;

    // The stored "language" setting: "en", "es", or "auto" for anything else
    // and for no setting.
    static QString setting();

    // The language for a stored setting and the preferred language
    // identifiers in order: an exact "en" or "es" wins, else the first
    // preferred language decides ("es…" in any case gives "es").
    static QString resolve(const std::optional<QString>& setting, const QStringList& preferred);

    // "en" or "es". Resolved once, on first use, from the setting and the
    // preferred languages; changed afterwards only by choose().
    static QString current();

    // Stores "auto", "en" or "es" (any other value counts as "auto") and
    // switches the current language. When the language really changes,
    // returnToLanguageCard becomes true and notifier() emits changed().
    static void choose(const QString& value);

    // The Spanish text of an English text when the current language is
    // Spanish and the table has one; otherwise the text itself.
    static QString t(const QString& text);

    // t(templ) with {0}, {1}, ... filled by the arguments in order. QString
    // arguments go in as they are, integers as plain decimal digits.
    template <typename... Args>
    static QString tf(const QString& templ, const Args&... args)
    {
        return fill(t(templ), QStringList{argText(args)...});
    }

    // Replaces each {n} of text with args[n], in one pass over text, so that
    // placeholders inside an argument stay as they are. A placeholder without
    // an argument, and a format item such as {0:N0}, is left unchanged.
    static QString fill(const QString& text, const QStringList& args);

    // The locale for dates and times: the system's own when its language is
    // the current language, else es_MX or en_US.
    static QLocale locale();

    // Emits changed() on a real change of the current language.
    static LocNotifier* notifier();

    // Set when the language changed, so that the settings page scrolls back
    // to its language card; the page clears it.
    static bool returnToLanguageCard();
    static void setReturnToLanguageCard(bool value);

    // The system's preferred language identifiers, in order; by default
    // QLocale::system().uiLanguages(). Tests pass their own source; an empty
    // function restores the default.
    using PreferredLanguages = std::function<QStringList()>;
    static void setPreferredLanguagesSource(PreferredLanguages source);
    static QStringList preferredLanguages();

private:
    template <typename T>
    static QString argText(const T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            return value ? QStringLiteral("true") : QStringLiteral("false");
        else if constexpr (std::is_enum_v<T>)
            return QVariant::fromValue(value).toString();
        else if constexpr (std::is_integral_v<T>)
            return QString::number(value);
        else if constexpr (std::is_floating_point_v<T>)
            return QString::number(double(value), 'g', QLocale::FloatingPointShortest);
        else if constexpr (std::is_constructible_v<QString, const T&>)
            return QString(value);
        else
            return QVariant::fromValue(value).toString();
    }
};
