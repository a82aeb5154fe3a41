// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ActivityLine.h"

#include <QAbstractTableModel>
#include <QList>

// The activity lines as a table, one row per line keyed by its id: the
// time, the phone, the profile when shown, the copied and left counts and
// the status. The same lines again change nothing.
class ActivityModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { when, phone, profile, copied, left, status };
    // The status column's badge kind: "ok", "warn" or "plain"; none in
    // the other columns.
    enum Role { KindRole = Qt::UserRole + 1 };

    using QAbstractTableModel::QAbstractTableModel;

    void setLines(const QList<ActivityLine>& lines, bool showProfile);
    const QList<ActivityLine>& lines() const { return m_lines; }
    bool showsProfile() const { return m_showProfile; }
    // The column a kind of value is shown in, or -1 (the profile column when
    // it is not shown).
    int columnOf(Column column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    Column columnAt(int section) const;

    QList<ActivityLine> m_lines;
    bool m_showProfile = false;
};
