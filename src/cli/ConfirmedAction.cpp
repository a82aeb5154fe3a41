// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ConfirmedAction.h"

#include "CommandOutput.h"
#include "HubModel.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

namespace {

constexpr std::chrono::seconds noticeWait{60};

} // namespace

QCoro::Task<std::optional<Notice>> acceptConfirmation(HubModel& hub, ConfirmRequest request)
{
    QPointer<HubModel> model(&hub);
    const std::optional<QUuid> before = hub.notice() ? std::optional(hub.notice()->id) : std::nullopt;
    hub.setConfirm(std::nullopt);
    request.action();
    // An ordinary notice goes by itself after a few seconds: only a new one
    // counts.
    while (model && (!model->notice() || model->notice()->id == before)) {
        const auto changed = co_await qCoro(model.data(), &HubModel::noticeChanged, noticeWait);
        if (!changed)
            co_return std::nullopt;
    }
    if (!model)
        co_return std::nullopt;
    co_return model->notice();
}

QCoro::Task<int> acceptAndReport(HubModel& hub, ConfirmRequest request, CommandOutput& output)
{
    QCoro::Task<std::optional<Notice>> accepting = acceptConfirmation(hub, std::move(request));
    const std::optional<Notice> notice = co_await accepting;
    if (!notice)
        co_return 1;
    (notice->warning ? output.err : output.out)(notice->text);
    co_return notice->warning ? 1 : 0;
}
