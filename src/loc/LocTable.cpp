// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LocTable.h"

const QHash<QString, QString>& LocTable::es()
{
    // A function-local static, so the first caller from any thread builds it once. Later inserts
    // replace earlier ones with the same English key, so own rows override Linux rows, which
    // override shared rows.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> built;
        built.reserve(rows().size() + linuxRows().size() + ownRows().size());
        for (const LocRow& row : rows())
            built.insert(QString::fromUtf8(row.en), QString::fromUtf8(row.es));
        for (const LocLinuxRow& row : linuxRows()) {
            // A nullptr es leaves the shared row's Spanish for that text in place.
            if (row.es)
                built.insert(QString::fromUtf8(row.text), QString::fromUtf8(row.es));
        }
        for (const LocRow& row : ownRows())
            built.insert(QString::fromUtf8(row.en), QString::fromUtf8(row.es));
        return built;
    }();
    return table;
}
