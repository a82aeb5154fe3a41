// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace {

template <typename T>
QCoro::Task<> storeResult(QCoro::Task<T> task, std::optional<T>& out)
{
    out.emplace(co_await std::move(task));
}

} // namespace

// Runs the event loop until `task` has finished and gives its result, also
// for results without a default value (which QCoro::waitFor needs).
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    QCoro::waitFor(storeResult(std::move(task), result));
    return std::move(*result);
}
