// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SettingsLabels.h"

#include "Aurora.h"
#include "HubLabel.h"
#include "QuietButton.h"

namespace SettingsLabels {

// Each helper returns a new widget with no parent; the layout it is added to takes ownership.
HubLabel* heading(const QString& text)
{
    auto* label = new HubLabel(14, QFont::DemiBold, Aurora::paper);
    label->setText(text);
    return label;
}

// 13 px regular, one step below heading's 14 px semibold.
HubLabel* caption(const QString& text)
{
    auto* label = new HubLabel(13, QFont::Normal, Aurora::paperSoft);
    label->setText(text);
    return label;
}

HubLabel* eyebrow(const QString& text)
{
    // Uses Aurora's shared caption size, so eyebrows match captions elsewhere in the Hub.
    auto* label = new HubLabel(Aurora::captionPixels, QFont::DemiBold, Aurora::paperFaint, false);
    label->setText(text);
    return label;
}

QuietButton* ghostButton(const QString& text)
{
    // Ghost and quiet buttons differ only in the ghost flag; both are 40 px high, so mixed rows
    // line up.
    return new QuietButton(text, {.ghost = true, .color = Aurora::paper, .height = 40});
}

QuietButton* quietButton(const QString& text)
{
    return new QuietButton(text, {.ghost = false, .color = Aurora::paper, .height = 40});
}

} // namespace SettingsLabels
