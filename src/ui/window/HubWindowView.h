// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ClearScrollArea.h"
#include "WindowContext.h"

#include <QString>
#include <QWidget>

class DialogOverlay;
class HubTabBar;
class NoticeBar;
class SheetLayer;
class Sidebar;

// The hub window's content: the tab bar, the sidebar of profiles and the
// page the model's tab and selection ask for, with the message bar, the
// dialogs and the sheets laid over them. A change of language builds the
// page area again in place; the tab and the selection live in the model.
class HubWindowView : public QWidget {
    Q_OBJECT
public:
    explicit HubWindowView(WindowContext context, QWidget* parent = nullptr);

    HubTabBar* tabBar() const { return m_tabBar; }
    Sidebar* sidebar() const { return m_sidebar; }
    // The page shown now: a NoProfilesView, ProfilesPage, ProfilePage or
    // SettingsPage.
    QWidget* page() const { return m_page; }
    QScrollArea* pageScroll() const { return m_scroll; }
    NoticeBar* noticeBar() const { return m_notice; }
    DialogOverlay* dialog() const { return m_dialog; }
    SheetLayer* sheets() const { return m_sheets; }

protected:
    // The firewall is watched while the window is on screen.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildBody();
    void followPage();

    WindowContext m_context;
    QWidget* m_body = nullptr;
    HubTabBar* m_tabBar = nullptr;
    Sidebar* m_sidebar = nullptr;
    QWidget* m_pageHost = nullptr;
    ClearScrollArea* m_scroll = nullptr;
    QWidget* m_page = nullptr;
    // What the page shows: rebuilt only when this changes.
    QString m_pageKey;
    NoticeBar* m_notice;
    DialogOverlay* m_dialog;
    SheetLayer* m_sheets;
};
