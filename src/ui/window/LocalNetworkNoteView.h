// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "TintBox.h"

class GlyphButton;
class HubModel;
class QPushButton;

// Tells that the local network is closed to the Hub, how to open it, and
// can be hidden: both through the model.
class LocalNetworkNoteView : public TintBox {
    Q_OBJECT
public:
    explicit LocalNetworkNoteView(HubModel& hub, QWidget* parent = nullptr);
    GlyphButton* hideButton() const { return m_hide; }

private:
    GlyphButton* m_hide;
};
