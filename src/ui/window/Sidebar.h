// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

class HubModel;
class NavItem;
class ProfileListModel;
class QListView;
class QMenu;
class QPushButton;

// The left column of the hub window: "Profiles" for the overview, the
// profiles one per row (context menu, drag to reorder), and a button that
// adds one.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(HubModel& hub, QWidget* parent = nullptr);

    NavItem* overviewItem() const { return m_overview; }
    QListView* list() const { return m_list; }
    QPushButton* addButton() const { return m_add; }
    // The context menu of a profile's row, owned by the caller.
    QMenu* menuFor(const QString& id);

private:
    void followSelection();
    void fitList();
    void open(const QModelIndex& index);

    HubModel& m_hub;
    NavItem* m_overview;
    ProfileListModel* m_model;
    QListView* m_list;
    QPushButton* m_add;
};
