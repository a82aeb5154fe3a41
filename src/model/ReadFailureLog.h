// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Profile.h"
#include "ReadFailure.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// Tells the log why a profile's service could not be read, so that a user
// reading the journal sees why a row says "Checking…": each kind of failure
// once per profile, not at every pass, until a pass reads that profile
// without any failure, which it tells too. Main thread.
class ReadFailureLog {
public:
    // The failures of one profile in one pass; none: every read went through.
    void note(const Profile& profile, const QList<ReadFailure>& failures);
    // Forgets the profiles whose ids are not in `ids`.
    void keepOnly(const QSet<QString>& ids);

private:
    // Profile id -> the kinds told since its last clean pass, one bit each.
    QHash<QString, unsigned> m_told;
};
