// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "NamedTarget.h"

#include "CommandUsage.h"
#include "ProfileLookup.h"

namespace NamedTarget {

// Only asks for the profile once the count is right, so arguments[0] is read only when the
// callers' words (1 or 2) are all there; `profile rename Home` with words 2 stops at the usage.
Expected<Profile, int> profile(const QStringList& arguments, qsizetype words, const QString& usage,
                               CommandContext& context, CommandOutput& output)
{
    if (arguments.size() != words)
        return CommandUsage::refuse(output, usage);
    std::optional<Profile> found = knownProfile(context, output, arguments[0]);
    // knownProfile has already written the refusal on standard error, so only the status 1 is
    // passed on.
    if (!found)
        return 1;
    return std::move(*found);
}

// Takes its strings by value because it is a coroutine: they must outlive the suspension while
// findPhone reads the service.
QCoro::Task<Expected<ProfilePhone, int>> phone(QStringList arguments, qsizetype words, QString usage,
                                               QString refusal, CommandContext& context, CommandOutput& output)
{
    if (arguments.size() != words)
        co_return CommandUsage::refuse(output, usage);
    QCoro::Task<std::optional<ProfilePhone>> finding
        = findPhone(context, output, arguments[0], arguments[1], refusal);
    std::optional<ProfilePhone> found = co_await finding;
    if (!found)
        co_return 1;
    co_return std::move(*found);
}

} // namespace NamedTarget
