// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ConfirmRequest.h"
#include "Notice.h"

#include <QCoro/QCoroTask>

#include <optional>

class HubModel;
struct CommandOutput;

// Accepts the model's confirmation as the window's button would, and waits
// for the notice in which the model tells the outcome: nothing when the
// model never tells (gone, or a minute of silence).
QCoro::Task<std::optional<Notice>> acceptConfirmation(HubModel& hub, ConfirmRequest request);

// The same, then the notice on standard output (standard error for a
// warning): the command's exit status, 1 for a warning or no notice.
QCoro::Task<int> acceptAndReport(HubModel& hub, ConfirmRequest request, CommandOutput& output);
