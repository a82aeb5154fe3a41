// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

class ConfigStore;
class HubModel;
class ProfilesStore;
class ServerController;

// What a command works on: the running Hub's own stores, model and service
// supervisor, or the command line's, made for the time the command needs.
struct CommandContext {
    ConfigStore& config;
    ProfilesStore& store;
    ServerController& server;
    HubModel& hub;
    // The command line itself holds the instance lock: it starts the backup
    // service when a command needs it, and the service stops when it ends.
    // The running Hub keeps its service as it is.
    bool ownsService = false;
};
