// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PowerSourceSysfs.h"

#include <QDir>
#include <QFile>

namespace PowerSourceSysfs {

namespace {

// The first line of a supply's attribute file, or an empty text.
QString attribute(const QString& supply, const char* name)
{
    QFile file(supply + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 256 bytes of the first line. Trimming drops the trailing newline and spaces.
    return QString::fromUtf8(file.readLine(256)).trimmed();
}

} // namespace

QString defaultRoot()
{
    return QStringLiteral("/sys/class/power_supply");
}

PowerSource::Reading read(const QString& root)
{
    bool anyMains = false;
    bool mainsOnline = false;
    bool hasBattery = false;
    bool discharging = false;

    const QDir folder(root);
    const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString supply = folder.filePath(name);
        // A missing scope file gives an empty text, which is not "Device", so that supply counts
        // as the computer's.
        if (attribute(supply, "scope") == QLatin1String("Device"))
            continue;
        const QString type = attribute(supply, "type");
        // One online Mains or USB supply among several is enough to set mainsOnline.
        if (type == QLatin1String("Mains") || type == QLatin1String("USB")) {
            anyMains = true;
            mainsOnline = mainsOnline || attribute(supply, "online") == QLatin1String("1");
        } else if (type == QLatin1String("Battery")) {
            hasBattery = true;
            discharging = discharging || attribute(supply, "status") == QLatin1String("Discharging");
        }
    }

    // Example: a laptop with an offline AC supply and a charging battery gives onPower false,
    // because a mains supply decides over the battery's status. With no Mains or USB folder, the
    // same battery gives true.
    PowerSource::Reading reading;
    reading.hasBattery = hasBattery;
    if (!hasBattery)
        reading.onPower = true;
    else if (anyMains)
        reading.onPower = mainsOnline;
    else
        reading.onPower = !discharging;
    return reading;
}

} // namespace PowerSourceSysfs
