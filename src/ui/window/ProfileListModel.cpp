// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfileListModel.h"

#include "HubModel.h"

#include <QMimeData>

namespace {

// A drag carries one profile id as UTF-8 under this type. dropMimeData refuses any data that lacks
// it.
const QString mimeType = QStringLiteral("application/x-pelorin-profile-id");

} // namespace

ProfileListModel::ProfileListModel(HubModel& hub, QObject* parent)
    : QAbstractListModel(parent)
    , m_hub(hub)
{
    // The rows start as a copy of the ids and names. Later changes arrive only through follow on
    // peopleChanged.
    for (const Profile& person : m_hub.people())
        m_entries.append({person.id, person.name});
    connect(&m_hub, &HubModel::peopleChanged, this, &ProfileListModel::follow);
}

void ProfileListModel::follow()
{
    const QList<Profile> people = m_hub.people();
    // sameIds stays true only when the count matches and every position holds the same id. A
    // reorder therefore counts as a change of the list.
    bool sameIds = people.size() == m_entries.size();
    for (qsizetype i = 0; sameIds && i < people.size(); ++i)
        sameIds = people[i].id == m_entries[i].id;
    // Any change in membership or order resets the whole model. For example, moving the third
    // profile to the top gives a reset, not a row move.
    if (!sameIds) {
        beginResetModel();
        m_entries.clear();
        for (const Profile& person : people)
            m_entries.append({person.id, person.name});
        endResetModel();
        return;
    }
    // The ids match position by position here, so each entry is compared with the profile at the
    // same index. Only rows whose name differs get a dataChanged.
    for (qsizetype i = 0; i < people.size(); ++i) {
        if (people[i].name != m_entries[i].name) {
            m_entries[i].name = people[i].name;
            Q_EMIT dataChanged(index(int(i)), index(int(i)), {Qt::DisplayRole, Qt::AccessibleTextRole});
        }
    }
}

int ProfileListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent never has children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ProfileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry& entry = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    // A long name is shortened on its row: the tooltip holds all of it.
    case Qt::ToolTipRole:
        return entry.name;
    case IdRole:
        return entry.id;
    default:
        return {};
    }
}

Qt::ItemFlags ProfileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ProfileListModel::mimeTypes() const
{
    return {mimeType};
}

QMimeData* ProfileListModel::mimeData(const QModelIndexList& indexes) const
{
    // With no index there is nothing to drag, and no data is made.
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // Only the first index's id is written, so dragging several rows moves just one profile.
    data->setData(mimeType, indexes.constFirst().data(IdRole).toString().toUtf8());
    return data;
}

bool ProfileListModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent)
{
    if (!data || !data->hasFormat(mimeType))
        return false;
    const QString id = QString::fromUtf8(data->data(mimeType));
    const int from = rowOf(id);
    if (from < 0)
        return false;
    // The target is the drop row when the view gives one. Otherwise it is the parent's row when
    // that is valid, and otherwise the end of the list (rowCount).
    int to = row >= 0 ? row : (parent.isValid() ? parent.row() : rowCount());
    // The moved profile leaves its old place first, so later rows shift up by one. Moving row 1 to
    // a drop at row 4 gives 3; moving row 3 to row 1 stays 1.
    if (from < to)
        --to;
    // The model is not changed here. When the hub reorders, peopleChanged reaches follow, which
    // resets the rows.
    m_hub.moveTo(id, to);
    return false;
}

int ProfileListModel::rowOf(const QString& id) const
{
    // This is a linear search by id. An unknown id gives -1, which dropMimeData turns into a
    // refused drop.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id)
            return int(i);
    }
    return -1;
}
