// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "HubTab.h"
#include "Profile.h"

#include <QObject>
#include <QString>

#include <optional>

class ConfigStore;

// Which profile the hub window shows and which of its tabs is open. The
// selected profile follows the list: it is gone once its id is.
class SelectionState : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(std::optional<Profile> selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(HubTab tab READ tab WRITE setTab NOTIFY tabChanged)

public:
    explicit SelectionState(ConfigStore& config, QObject* parent = nullptr);

    std::optional<QString> selectedId() const { return m_selectedId; }
    void setSelectedId(const std::optional<QString>& id);
    // The profile whose id is selectedId, if any.
    std::optional<Profile> selected() const;
    HubTab tab() const { return m_tab; }
    void setTab(HubTab tab);

Q_SIGNALS:
    // Each fires only when its value really changed.
    void selectedIdChanged();
    void selectedChanged();
    void tabChanged();

private:
    void updateSelected();

    ConfigStore& m_config;
    std::optional<QString> m_selectedId;
    std::optional<Profile> m_selected;
    HubTab m_tab = HubTab::home;
};
