// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SelectionState.h"

#include "ConfigStore.h"
#include "ObservedField.h"

SelectionState::SelectionState(ConfigStore& config, QObject* parent) : QObject(parent), m_config(config)
{
    // Whenever the profile list changes, the selection is looked up again: a removed profile's
    // selection becomes nothing while its id stays selected.
    connect(&m_config, &ConfigStore::peopleChanged, this, &SelectionState::updateSelected);
}

void SelectionState::setSelectedId(const std::optional<QString>& id)
{
    setObserved(this, m_selectedId, id, &SelectionState::selectedIdChanged);
    // Resolved again even when the id is unchanged; setObserved decides whether selectedChanged
    // fires.
    updateSelected();
}

std::optional<Profile> SelectionState::selected() const
{
    if (!m_selectedId)
        return std::nullopt;
    // A linear search over the config's list. Nothing is returned when no profile has the id.
    for (const Profile& profile : m_config.people()) {
        if (profile.id == *m_selectedId)
            return profile;
    }
    return std::nullopt;
}

void SelectionState::updateSelected()
{
    setObserved(this, m_selected, selected(), &SelectionState::selectedChanged);
}

void SelectionState::setTab(HubTab tab)
{
    setObserved(this, m_tab, tab, &SelectionState::tabChanged);
}
