// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "HubSheet.h"
#include "ModalLayer.h"

#include <QPointer>

struct WindowContext;

// Shows the sheet the model asks for over the dimmed window, one at a time,
// and when it is dismissed (its own way or with Escape) writes the model's
// flag back and lets the rows refresh.
class SheetLayer : public ModalLayer {
    Q_OBJECT
public:
    SheetLayer(const WindowContext& context, QWidget* parent);
    // The sheet shown now, or null.
    HubSheet* sheet() const { return m_sheet; }
    std::optional<SheetKind> kind() const { return m_sheet ? std::optional(m_kind) : std::nullopt; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The sheet the model's flags ask for, with its profile.
    std::optional<std::pair<SheetKind, std::optional<QString>>> wanted() const;
    void follow();
    void dismiss(HubSheet* sheet, SheetKind kind);

    const WindowContext& m_context;
    QPointer<HubSheet> m_sheet;
    SheetKind m_kind = SheetKind::addProfile;
    std::optional<QString> m_profileId;
};
