// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "BackupRun.h"
#include "DamagedCopies.h"
#include "LibrarySummary.h"
#include "PairedPhone.h"
#include "PreviewPreparation.h"

#include <QList>
#include <QString>

// One profile's complete reads from a pass, kept with the change mark its
// service gave for the port then. While the port and the mark stay the same,
// a pass takes these instead of reading them again.
struct KeptRead {
    int port = 0;
    QString mark;
    LibrarySummary summary;
    QList<PairedPhone> phones;
    QList<BackupRun> backups;
    DamagedCopies damaged;
    PreviewPreparation preview;
};
