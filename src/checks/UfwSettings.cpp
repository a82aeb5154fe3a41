// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "UfwSettings.h"

#include <QFile>

#include <optional>

namespace {

// The value of `key` in a shell-style KEY=value file, without quotes;
// nothing when the file cannot be read or has no such line.
std::optional<QString> valueIn(QFile& file, QByteArrayView key)
{
    // Both files are a few hundred bytes; anything far larger is not theirs.
    const QByteArray contents = file.read(64 * 1024);
    std::optional<QString> found;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0 || line.left(equals).trimmed() != key)
            continue;
        QByteArray value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        found = QString::fromUtf8(value).trimmed(); // the last assignment counts, as in the shell
    }
    return found;
}

} // namespace

UfwSettings UfwSettings::read(const QString& confPath, const QString& defaultsPath)
{
    UfwSettings settings;
    QFile conf(confPath);
    if (!conf.exists())
        return settings;
    settings.enabled = Enabled::unreadable;
    if (conf.open(QIODevice::ReadOnly)) {
        const std::optional<QString> enabled = valueIn(conf, "ENABLED");
        if (enabled && enabled->compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            settings.enabled = Enabled::yes;
        else if (enabled && enabled->compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
            settings.enabled = Enabled::no;
    }
    QFile defaults(defaultsPath);
    if (defaults.open(QIODevice::ReadOnly))
        settings.inputPolicy = valueIn(defaults, "DEFAULT_INPUT_POLICY").value_or(QString()).toUpper();
    return settings;
}
