#pragma once

// Helpers shared by the status wording tests: the language, a fixed time
// zone and moments in it.

#include "Loc.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>

namespace StatusTestSupport {

// Keeps the language setting in a temporary settings folder while alive, so
// that switching languages leaves the user's own setting alone. Create it
// before anything reads the settings.
class Languages
{
public:
    Languages()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder.path()));
        Loc::setPreferredLanguagesSource([] { return QStringList{QStringLiteral("en-US")}; });
    }

    // Switches to "en" or "es".
    static void use(const QString& language) { Loc::choose(language); }

private:
    QTemporaryDir m_folder;
};

// A fixed zone six hours behind UTC: its calendar days differ from UTC's, and
// from the machine's, so the tests show which calendar a rule follows.
inline QTimeZone zone()
{
    return QTimeZone(-6 * 3600);
}

// A moment given by its wall-clock time in zone().
inline QDateTime at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), zone()).toUTC();
}

// A text made when a table row runs, in the language the row asks for.
using MakeText = std::function<QString()>;

} // namespace StatusTestSupport
