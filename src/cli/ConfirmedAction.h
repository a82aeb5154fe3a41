#pragma once

#include "ConfirmRequest.h"
#include "Notice.h"

#include <QCoro/QCoroTask>

#include <optional>

class HubModel;

// Accepts the model's confirmation as the window's button would, and waits
// for the notice in which the model tells the outcome: nothing when the
// model never tells (gone, or a minute of silence).
QCoro::Task<std::optional<Notice>> acceptConfirmation(HubModel& hub, ConfirmRequest request);
