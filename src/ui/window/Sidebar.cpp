// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Sidebar.h"

#include "Aurora.h"
#include "HubModel.h"
#include "Loc.h"
#include "NavItem.h"
#include "ProfileListModel.h"
#include "ProfileNavDelegate.h"
#include "QuietButton.h"

#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>
#include <QVBoxLayout>

Sidebar::Sidebar(HubModel& hub, QWidget* parent)
    : QWidget(parent)
    , m_hub(hub)
    , m_overview(new NavItem(Loc::t(QStringLiteral("Profiles")), !hub.selectedId(), this))
    , m_model(new ProfileListModel(hub, this))
    , m_list(new QListView(this))
    , m_add(new QuietButton(Loc::t(QStringLiteral("+ Add a profile")), {.ghost = true, .color = Aurora::paperSoft}, this))
{
    // The column keeps one width however long the profile names are.
    setFixedWidth(210);
    m_add->setAccessibleName(Loc::t(QStringLiteral("Add a profile")));

    m_list->setModel(m_model);
    // The delegate asks the hub, at paint time, whether a row's id is the selected one, so rows
    // show the hub's selection rather than only the view's.
    m_list->setItemDelegate(new ProfileNavDelegate(
        [this](const QString& id) { return m_hub.selectedId() == id; }, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAccessibleName(Loc::t(QStringLiteral("Profiles")));
    m_list->setAttribute(Qt::WA_Hover);
    m_list->setMouseTracking(true);
    // Both scroll bars are off because fitList sizes the list to hold every row.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Together with single selection, internal move lets a row be dragged to a new place among the
    // others, with the drop handed to the model.
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setDropIndicatorShown(true);
    // A right-click emits customContextMenuRequested, which is handled below through menuFor.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Neither the list nor its viewport fills its background, so the sidebar's background shows
    // through the rows.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 14, 4, 14);
    layout->setSpacing(4);
    layout->addWidget(m_overview);
    layout->addWidget(m_list);
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    layout->addStretch();

    // Choosing the overview clears the selected profile and goes to the home tab.
    connect(m_overview, &NavItem::clicked, this, [this] {
        m_hub.setSelectedId(std::nullopt);
        m_hub.setTab(HubTab::home);
    });
    connect(m_list, &QListView::clicked, this, &Sidebar::open);
    // clicked covers the mouse and activated covers keyboard activation, and both go to open.
    connect(m_list, &QListView::activated, this, &Sidebar::open);
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_list->indexAt(at);
        // A right-click below the last row hits no item and shows no menu.
        if (!index.isValid())
            return;
        QMenu* menu = menuFor(index.data(ProfileListModel::IdRole).toString());
        // menuFor builds a new menu for each request, so each one deletes itself once it is
        // closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    connect(m_add, &QPushButton::clicked, this, [this] { m_hub.setAddProfileShown(true); });
    connect(&m_hub, &HubModel::selectedIdChanged, this, &Sidebar::followSelection);
    // A reset can change the row count and drop the current index, so the list is resized and the
    // hub's selection is applied again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &Sidebar::fitList);
    connect(m_model, &QAbstractItemModel::modelReset, this, &Sidebar::followSelection);
    fitList();
    followSelection();
}

void Sidebar::open(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    m_hub.setSelectedId(index.data(ProfileListModel::IdRole).toString());
    m_hub.setTab(HubTab::home);
}

QMenu* Sidebar::menuFor(const QString& id)
{
    auto* menu = new QMenu(this);
    // Each action captures the id by value, so it acts on the row the menu was opened for; moveBy
    // takes -1 for up and 1 for down.
    connect(menu->addAction(Loc::t(QStringLiteral("Move Up"))), &QAction::triggered, this,
            [this, id] { m_hub.moveBy(id, -1); });
    connect(menu->addAction(Loc::t(QStringLiteral("Move Down"))), &QAction::triggered, this,
            [this, id] { m_hub.moveBy(id, 1); });
    menu->addSeparator();
    connect(menu->addAction(Loc::t(QStringLiteral("Rename…"))), &QAction::triggered, this,
            [this, id] { m_hub.promptRename(id); });
    connect(menu->addAction(Loc::t(QStringLiteral("Remove Profile…"))), &QAction::triggered, this,
            [this, id] { m_hub.confirmRemove(id); });
    return menu;
}

void Sidebar::followSelection()
{
    const std::optional<QString> id = m_hub.selectedId();
    m_overview->setSelected(!id);
    // A negative row, as for an id the model doesn't list, leaves the list with nothing selected
    // while the overview item stays unselected.
    const int row = id ? m_model->rowOf(*id) : -1;
    if (row >= 0)
        m_list->setCurrentIndex(m_model->index(row));
    else
        m_list->clearSelection();
    // The viewport is repainted so the delegate redraws every row's highlight from the hub.
    m_list->viewport()->update();
}

void Sidebar::fitList()
{
    // One delegate row height per profile plus 8; with 3 profiles and a row height of 32, the list
    // would be 104 pixels high.
    m_list->setFixedHeight(m_model->rowCount() * ProfileNavDelegate::rowHeight + 8);
}
