// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The dates of the backup service's answers, as JSON strings.
#include "FuzzInput.h"
#include "HubDates.h"

#include <QJsonValue>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const std::optional<QDateTime> date = HubDates::parse(QJsonValue(FuzzInput::text(data, size)))) {
        FuzzInput::require(date->isValid(), "a read date is valid");
        FuzzInput::require(date->timeSpec() == Qt::UTC, "a read date is in UTC");
    }
    return 0;
}
