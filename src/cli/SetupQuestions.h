// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

#include <cstdio>
#include <functional>
#include <optional>

// The questions of `setup` on the terminal: the profile's name, then its
// folder, each with its default in brackets; an empty answer (or the end of
// the input) takes the default.
namespace SetupQuestions {

struct Answers {
    QString name;
    QString folder;
};

// The user's name as the system knows it: the first word of the account's
// full name, else the login name with a capital.
QString defaultName();

// Asks on `out`, reads lines from `in`; `folderFor` gives the default folder
// for a name. Nothing when the name stays empty.
std::optional<Answers> ask(std::FILE* in, std::FILE* out, const std::function<QString(const QString&)>& folderFor);

} // namespace SetupQuestions
