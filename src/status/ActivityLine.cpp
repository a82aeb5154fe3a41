#include "ActivityLine.h"

using namespace Qt::Literals::StringLiterals;

ActivityLine ActivityLine::backup(const BackupRun& run)
{
    const bool skipped = run.outcome == u"skipped";
    const bool isReport = run.kind == u"run";
    ActivityLine line;
    line.id = QUuid::createUuid();
    line.at = run.endedAt;
    line.phone = run.phoneName;
    line.profile = run.profileName;
    if (!skipped)
        line.copied = HubFormat::number(run.photos + run.videos);
    if (!skipped && isReport)
        line.left = HubFormat::number(run.stillPending);
    line.status = HubFormat::status(isReport, run.outcome, run.detail, run.failed);
    line.detail = HubFormat::describe(run);
    return line;
}

QString ActivityLine::copyText(const QList<ActivityLine>& lines, bool withProfile,
                               const QDateTime& now, const QTimeZone& zone)
{
    static const QString separator = u"  ·  "_s;
    QStringList texts;
    texts.reserve(lines.size());
    for (const ActivityLine& line : lines) {
        QString text = HubFormat::when(line.at, now, zone) + separator;
        if (withProfile && !line.profile.isEmpty())
            text += line.profile + separator;
        texts << text + line.detail;
    }
    return texts.join(u'\n');
}
