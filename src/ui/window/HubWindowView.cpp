// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubWindowView.h"

#include "ClearScrollArea.h"
#include "DialogOverlay.h"
#include "HubModel.h"
#include "HubTabBar.h"
#include "HubTheme.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "NoProfilesView.h"
#include "NoticeBar.h"
#include "ProfilePage.h"
#include "ProfilesPage.h"
#include "SettingsPage.h"
#include "SheetLayer.h"
#include "TabPill.h"
#include "Sidebar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

HubWindowView::HubWindowView(WindowContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // buildBody runs before the overlays are made, so they are later children and lie above the
    // body; followPage runs from inside buildBody.
    buildBody();
    // Laid over the body in this order: the bar, the dialogs, the sheets.
    m_notice = new NoticeBar(m_context.hub, this);
    m_dialog = new DialogOverlay(m_context.hub, this);
    m_sheets = new SheetLayer(m_context, this);

    // Every model change that can change which page belongs on screen runs followPage, which does
    // nothing while the page key stays the same.
    HubModel& hub = m_context.hub;
    connect(&hub, &HubModel::tabChanged, this, &HubWindowView::followPage);
    connect(&hub, &HubModel::selectedChanged, this, &HubWindowView::followPage);
    connect(&hub, &HubModel::peopleChanged, this, &HubWindowView::followPage);
    connect(&hub, &HubModel::setupCompletedChanged, this, &HubWindowView::followPage);
    // A new language rebuilds the body with freshly translated texts; the new body is a newer
    // child that would lie over the dialog and the sheets, so both are raised again.
    connect(Loc::notifier(), &LocNotifier::changed, this, [this] {
        buildBody();
        m_dialog->raise();
        m_sheets->raise();
    });
}

void HubWindowView::buildBody()
{
    // The language may change from a control inside the body.
    if (m_body) {
        // The old body is hidden at once but deleted only when control returns to the event loop,
        // after the signal that got here has finished.
        m_body->hide();
        m_body->deleteLater();
    }
    // Clearing the key and the page makes the followPage at the end build a page for the new body
    // even when the model is unchanged.
    m_page = nullptr;
    m_pageKey.clear();
    m_body = new QWidget(this);
    m_tabBar = new HubTabBar(m_context.hub, m_body);
    m_sidebar = new Sidebar(m_context.hub, m_body);
    m_pageHost = new QWidget(m_body);
    auto* hostLayout = new QVBoxLayout(m_pageHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new ClearScrollArea(m_pageHost);
    hostLayout->addWidget(m_scroll);

    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(m_sidebar);
    columns->addWidget(m_pageHost, 1);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_tabBar);
    body->addLayout(columns, 1);
    // The body goes into the view's own layout; the notice bar and the dialog layer are not in it
    // and set their own geometry.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_body);
    // Tab then moves from the last tab pill into the sidebar.
    setTabOrder(m_tabBar->settings(), m_sidebar);
    followPage();
}

void HubWindowView::followPage()
{
    HubModel& hub = m_context.hub;
    const QList<Profile> people = hub.people();
    const std::optional<Profile> selected = hub.selected();
    // The Settings tab gives "settings" whatever is selected; Home with no people gives "empty" or
    // "empty-completed"; a selected person gives "profile:" followed by its id; otherwise the key
    // is "profiles".
    QString key;
    if (hub.tab() == HubTab::settings)
        key = QStringLiteral("settings");
    else if (people.isEmpty())
        key = hub.setupCompleted() ? QStringLiteral("empty-completed") : QStringLiteral("empty");
    else if (selected)
        key = QStringLiteral("profile:") + selected->id;
    else
        key = QStringLiteral("profiles");
    // With the same key and a page still present nothing is rebuilt, so a people change that
    // leaves the same profile selected keeps the page and its scroll position.
    if (key == m_pageKey && m_page)
        return;
    m_pageKey = key;

    QWidget* page = nullptr;
    if (hub.tab() == HubTab::settings) {
        page = new SettingsPage({.hub = hub, .updates = m_context.updates, .isLaptop = m_context.isLaptop});
    } else if (people.isEmpty()) {
        page = new NoProfilesView(m_context);
    } else if (selected) {
        page = new ProfilePage(m_context, selected->id);
    } else {
        page = new ProfilesPage(m_context);
    }
    // Home pages sit top-left with room at the sides; the settings page
    // lays itself out.
    auto* frame = new QWidget;
    auto* frameLayout = new QVBoxLayout(frame);
    if (hub.tab() == HubTab::settings)
        frameLayout->setContentsMargins(0, 0, 0, 0);
    else
        frameLayout->setContentsMargins(22, 20, 22, 18);
    frameLayout->addWidget(page);
    // The old page may be what asked for the new one: it goes later.
    if (QWidget* old = m_scroll->takeWidget()) {
        // takeWidget hands the old frame back from the scroll area, so it can be deleted later
        // instead of with the new content.
        old->hide();
        old->deleteLater();
    }
    m_scroll->setContent(frame);
    m_page = page;
}

void HubWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_context.hub.startFirewallWatch();
}

void HubWindowView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_context.hub.stopFirewallWatch();
}

void HubWindowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The notice bar is placed by hand against the view's size, so it is placed again on each
    // resize; the dialog layer does the same through its own event filter.
    m_notice->place();
}

void HubWindowView::paintEvent(QPaintEvent*)
{
    // In a Hub window the window paints the backdrop, under its banner too;
    // shown on its own the view paints it.
    if (isWindow()) {
        QPainter painter(this);
        HubTheme::paintBackdrop(painter, *this);
    }
}
