// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>
#include <QtGlobal>

// The sentence about a library's damaged copies.
namespace DamagedWording {

// Up to two sentences, one about the copies the phones will send again and
// one about those that can't be repaired; empty when both counts are 0.
QString text(qint64 waiting, qint64 gone);

} // namespace DamagedWording
