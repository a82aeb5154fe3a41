// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "HubLabel.h"
#include "QuietButton.h"

#include <QString>

// The text and button kinds the settings page's cards share.
namespace SettingsLabels {

// A card's title: 14 px semibold in paper.
HubLabel* heading(const QString& text);
// A wrapping line under a title or a control, in paperSoft.
HubLabel* caption(const QString& text);
// A small upper-case caption over a part of a card, in paperFaint.
HubLabel* eyebrow(const QString& text);
// "Rename" and "Remove" in the lists: the quiet ghost button in paper.
QuietButton* ghostButton(const QString& text);
// Every other secondary action of the page.
QuietButton* quietButton(const QString& text);

} // namespace SettingsLabels
