// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "StatusCommand.h"

#include "CommandContext.h"
#include "CommandOutput.h"
#include "ConfigStore.h"
#include "ServiceSession.h"
#include "StatusReport.h"
#include "StatusText.h"

#include <QJsonDocument>

namespace StatusCommand {

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    // The command line starts the service only when there is a profile to
    // read; the running Hub's service is read as it is.
    if (!context.config.people().isEmpty()) {
        QCoro::Task<bool> starting = ServiceSession::running(context);
        if (co_await starting) {
            QCoro::Task<> reading = ServiceSession::freshPass(context);
            co_await reading;
        }
    }
    const QJsonObject report = StatusReport::build(context, QDateTime::currentDateTimeUtc());
    if (arguments.contains(QStringLiteral("--json"))) {
        output.out(QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Indented)).trimmed());
        co_return 0;
    }
    for (const QString& line : StatusText::lines(report))
        output.out(line);
    co_return 0;
}

} // namespace StatusCommand
