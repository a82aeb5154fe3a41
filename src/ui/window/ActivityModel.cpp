// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ActivityModel.h"

#include "Aurora.h"
#include "Loc.h"

#include <QTimeZone>

void ActivityModel::setLines(const QList<ActivityLine>& lines, bool showProfile)
{
    // A change in the profile column or in the number of lines resets the whole model. Otherwise
    // the lines are compared by position, and only rows that differ send dataChanged, so the same
    // lines again send nothing.
    if (showProfile != m_showProfile || lines.size() != m_lines.size()) {
        beginResetModel();
        m_lines = lines;
        m_showProfile = showProfile;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == m_lines[i])
            continue;
        m_lines[i] = lines[i];
        Q_EMIT dataChanged(index(int(i), 0), index(int(i), columnCount() - 1));
    }
}

// With the profile column hidden, copied (3) maps to 2, left to 3 and status to 4; when and phone
// stay 0 and 1, and profile gives -1.
int ActivityModel::columnOf(Column column) const
{
    if (m_showProfile || column < profile)
        return column;
    return column == profile ? -1 : column - 1;
}

// The reverse of columnOf: with the profile column hidden, section 2 is copied.
ActivityModel::Column ActivityModel::columnAt(int section) const
{
    if (m_showProfile || section < profile)
        return Column(section);
    return Column(section + 1);
}

int ActivityModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int ActivityModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (m_showProfile ? 6 : 5);
}

QVariant ActivityModel::data(const QModelIndex& index, int role) const
{
    // A row past the end gives an empty value rather than reading out of range.
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const ActivityLine& line = m_lines[index.row()];
    const Column column = columnAt(index.column());
    // Every column's tooltip is the line's detail.
    if (role == Qt::ToolTipRole)
        return line.detail;
    if (role == KindRole && column == status) {
        const QString& kind = line.status.kind;
        // Any kind other than ok or warn is reported as plain.
        return kind == u"ok" || kind == u"warn" ? kind : QStringLiteral("plain");
    }
    if (role == Qt::ForegroundRole)
        return column == when ? Aurora::paperSoft : Aurora::paper;
    // Display and accessible text go through the same switch, so a screen reader hears what is
    // shown.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (column) {
    case when:
        // The time is formatted against the current time on every call, so the same row can read
        // differently later without a dataChanged.
        return HubFormat::when(line.at, QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone());
    case phone:
        return line.phone;
    case profile:
        return line.profile;
    case copied:
        return line.copied;
    case left:
        return line.left;
    case status:
        return line.status.text;
    }
    return {};
}

QVariant ActivityModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (columnAt(section)) {
    case when:
        return Loc::t(QStringLiteral("WHEN"));
    case phone:
        return Loc::t(QStringLiteral("PHONE"));
    case profile:
        return Loc::t(QStringLiteral("PROFILE"));
    case copied:
        return Loc::t(QStringLiteral("COPIED"));
    case left:
        return Loc::t(QStringLiteral("LEFT"));
    case status:
        // The status column has no title.
        return QString();
    }
    return {};
}
