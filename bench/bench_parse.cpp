// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// How much reading a 30-day activity answer costs beyond the bare JSON parse.
#include "HubParse.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// The entry count both benchmarks share; activityReader checks that the reader returns exactly
// this many runs before it times anything.
constexpr int runCount = 5000;

// An activity answer of `runCount` entries spread over 30 days, shaped like
// the service's: mostly backup runs, a few other events, both date forms.
QByteArray activityAnswer()
{
    const QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
    const QStringList phones = {QStringLiteral("Ana phone"), QStringLiteral("Ben tablet"),
                                QStringLiteral("Pixel 8"), QStringLiteral("iPhone de Carla")};
    QJsonArray runs;
    for (int i = 0; i < runCount; ++i) {
        // Spreads the end times evenly over 30 days (2,592,000 s); qint64 keeps i times 2,592,000
        // from overflowing, and multiplying before dividing keeps the spacing exact: entry 1 ends
        // 518 s after the start, entry 4,999 about 29.99 days after.
        const QDateTime ended = start.addSecs(qint64(i) * 30 * 24 * 3600 / runCount);
        // Every tenth entry (i = 0, 10, 20, …) is a "moved" event, 500 of the 5,000; the rest are
        // runs.
        const bool isRun = i % 10 != 0;
        // started_at uses a space-separated date while ended_at uses ISO with milliseconds, so the
        // reader has to handle both forms in one answer.
        QJsonObject run{
            {QStringLiteral("kind"), isRun ? QStringLiteral("run") : QStringLiteral("moved")},
            {QStringLiteral("device_name"), phones[i % phones.size()]},
            {QStringLiteral("started_at"), ended.addSecs(-95).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
            {QStringLiteral("ended_at"), ended.toString(Qt::ISODateWithMs)},
            {QStringLiteral("trigger"), i % 3 ? QStringLiteral("wifi") : QStringLiteral("manual")},
            {QStringLiteral("added"), i % 40},
            {QStringLiteral("added_videos"), i % 7},
            {QStringLiteral("failed"), i % 50 == 0 ? 1 : 0},
            {QStringLiteral("daily_limit"), 500},
            {QStringLiteral("added_today"), i % 200},
            {QStringLiteral("still_pending"), i % 13},
            {QStringLiteral("outcome"), i % 25 ? QStringLiteral("ok") : QStringLiteral("partial")},
            {QStringLiteral("detail"), QString()},
        };
        // Only the non-run events carry photo and video counts.
        if (!isRun) {
            run.insert(QStringLiteral("photos"), i % 11);
            run.insert(QStringLiteral("videos"), i % 3);
        }
        runs.append(run);
    }
    return QJsonDocument(runs).toJson(QJsonDocument::Compact);
}

const QByteArray& answer()
{
    // A function-local static builds the answer once, on first use, so generating it stays out of
    // the timed loops and both benchmarks parse the same bytes.
    static const QByteArray bytes = activityAnswer();
    return bytes;
}

void jsonParseOnly(benchmark::State& state)
{
    const QByteArray& body = answer();
    for (auto _ : state) {
        // Parsing alone, with no conversion to BackupRun: the floor that activityReader's time is
        // compared against.
        QJsonDocument document = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(jsonParseOnly)->Unit(benchmark::kMillisecond);

void activityReader(benchmark::State& state)
{
    const QByteArray& body = answer();
    // If the reader rejects the answer, value_or turns that into an empty list, so the check fails
    // and the benchmark reports an error instead of timing the rejection.
    if (HubParse::activity(body).value_or(QList<BackupRun>()).size() != runCount)
        state.SkipWithError("the answer did not read as 5,000 runs");
    for (auto _ : state) {
        std::optional<QList<BackupRun>> runs = HubParse::activity(body);
        // Keeps the result alive so the compiler cannot drop the reader call.
        benchmark::DoNotOptimize(runs);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(activityReader)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
