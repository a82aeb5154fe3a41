#pragma once

#include "ProfileProblem.h"

#include <QList>
#include <QString>

// A profile's problems and the state shown beside it.
struct ProfileStatusResult {
    QList<ProfileProblem> problems;
    QString stateText;
    QString stateKind = QStringLiteral("plain"); // "plain", "go" or "ok"
    // The state text already names the last backup, so the phone list adds
    // no last-backup note.
    bool mentionsLastBackup = false;

    friend bool operator==(const ProfileStatusResult&, const ProfileStatusResult&) = default;
};
