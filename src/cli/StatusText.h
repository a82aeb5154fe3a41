// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QJsonObject>
#include <QStringList>

// The status report (StatusReport) as lines for a terminal: the service's
// word and headline, the storage warning and notices, then each profile with
// its state, problems, phones, last backup and latest activity. Only the
// report's own texts and table headers appear.
namespace StatusText {

QStringList lines(const QJsonObject& report);

} // namespace StatusText
