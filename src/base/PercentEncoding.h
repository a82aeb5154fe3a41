// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

// Percent-encodes text as UTF-8, keeping the characters `keeps` accepts as
// they are. Text with a lone surrogate comes back unchanged.
QString percentEncode(const QString& text, bool (*keeps)(char32_t));
