// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Expected.h"
#include "PhoneLookup.h"
#include "Profile.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

struct CommandContext;
struct CommandOutput;

// What the rename and remove commands share: they take a fixed number of
// words, the first of which name a profile (and a phone in it). Each finds
// its target here, or gets the exit status to end with, the refusal already
// written: the usage for a wrong number of words (2), the window's words
// when nothing matches (1).
namespace NamedTarget {

Expected<Profile, int> profile(const QStringList& arguments, qsizetype words, const QString& usage,
                               CommandContext& context, CommandOutput& output);

// `refusal` is the window's failure text for the phone ("Couldn't remove {0}").
QCoro::Task<Expected<ProfilePhone, int>> phone(QStringList arguments, qsizetype words, QString usage,
                                               QString refusal, CommandContext& context, CommandOutput& output);

} // namespace NamedTarget
