// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ProfileStatusInput.h"
#include "ProfileStatusResult.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <functional>

// A profile's state text and problems, from one pass's records. Pure; any
// thread.
namespace ProfileStatus {

// The texts made by the profile rules, which live with the configuration:
// the hub passes {ProfileText::possessive, SpaceAdvice::formatSize,
// ProfileText::phoneOf}.
struct Words {
    std::function<QString(const QString& name)> possessive; // "Ana's", "de Ana"
    std::function<QString(qint64 bytes)> formatSize;        // "1.5 GB"
    // "Ana's Pixel", "Pixel de Ana"
    std::function<QString(const QString& name, const QString& phone)> phoneOf;
};

ProfileStatusResult compute(const ProfileStatusInput& input, const Words& words);

// "just now", "5 minutes ago", "2 hours ago" (same calendar day),
// "yesterday", or the month and day.
QString day(const QDateTime& date, const QDateTime& now, const QTimeZone& zone);

} // namespace ProfileStatus
