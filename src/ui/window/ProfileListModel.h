// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

class HubModel;

// The profiles in the configuration's order, one row each, keyed by
// profile id: a rename changes one row, a change of the list resets it.
// Rows can be dragged to another place, which moves the profile.
class ProfileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit ProfileListModel(HubModel& hub, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Moves the first dragged profile to the drop row, one less when it
    // came from above it. The list itself follows the configuration, so the
    // view is told that nothing was dropped.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // The row of a profile, or -1.
    int rowOf(const QString& id) const;

private:
    struct Entry {
        QString id;
        QString name;
    };
    void follow();

    HubModel& m_hub;
    QList<Entry> m_entries;
};
