// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "CommandContext.h"
#include "HubModel.h"
#include "ProfilesStore.h"

// The stores and the model of a command that runs in the command line's own
// process, with the instance lock held, on the shared configuration and
// service supervisor. The service it starts stops with it.
class LocalContext {
public:
    LocalContext();
    ~LocalContext();
    LocalContext(const LocalContext&) = delete;
    LocalContext& operator=(const LocalContext&) = delete;

    CommandContext& context() { return m_context; }
    // Lets a pass that the command started (a removal reads again) end
    // before the process does, so nothing is left waiting on the service.
    void settle();

private:
    ProfilesStore m_store;
    HubModel m_hub;
    CommandContext m_context;
};
