// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

// Helpers shared by the status wording tests and the model's tests of the
// same records: the language, a fixed time zone and moments in it, and
// phone records.

#include "Loc.h"
#include "PairedPhone.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>
#include <optional>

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

// A phone record "Phone <id>" with `tag` as its phoneTag (a null tag: none).
inline PairedPhone taggedPhone(const QString& id, const QString& tag, std::optional<QDateTime> lastSeen,
                               std::optional<QDateTime> created = std::nullopt)
{
    PairedPhone phone;
    phone.id = id;
    phone.name = QStringLiteral("Phone ") + id;
    phone.reportedName = phone.name;
    phone.phoneTag = tag.isNull() ? std::nullopt : std::optional<QString>(tag);
    phone.lastSeenAt = lastSeen;
    phone.createdAt = created;
    phone.mediaCount = 0;
    return phone;
}

// `phone` named `name`, a name the user gave it unless `custom` is false.
inline PairedPhone named(PairedPhone phone, const QString& name, bool custom = true)
{
    phone.name = name;
    phone.hasCustomName = custom;
    return phone;
}

// A text made when a table row runs, in the language the row asks for.
using MakeText = std::function<QString()>;

} // namespace StatusTestSupport
