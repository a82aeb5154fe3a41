// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SheetLayer.h"

#include "HubModel.h"
#include "WindowContext.h"

#include <QKeyEvent>

SheetLayer::SheetLayer(const WindowContext& context, QWidget* parent)
    : ModalLayer(parent)
    , m_context(context)
{
    HubModel& hub = m_context.hub;
    // A change to any of these five flags re-runs follow, which then decides the sheet afresh from
    // all of them.
    for (auto signal : {&HubModel::addProfileShownChanged, &HubModel::addPhoneForChanged,
                        &HubModel::whosePhoneShownChanged, &HubModel::firstProfileShownChanged,
                        &HubModel::oneFolderCodeShownChanged})
        connect(&hub, signal, this, &SheetLayer::follow);
    follow();
}

// The flags are checked in a fixed priority, so when several are set only the first is shown. An
// add-phone request counts only while the model still has that profile.
std::optional<std::pair<SheetKind, std::optional<QString>>> SheetLayer::wanted() const
{
    const HubModel& hub = m_context.hub;
    if (hub.addProfileShown())
        return std::pair{SheetKind::addProfile, std::optional<QString>()};
    if (const std::optional<QString> id = hub.addPhoneFor(); id && m_context.hub.profile(*id))
        return std::pair{SheetKind::addPhone, id};
    if (hub.whosePhoneShown())
        return std::pair{SheetKind::whosePhone, std::optional<QString>()};
    if (hub.firstProfileShown())
        return std::pair{SheetKind::firstProfile, std::optional<QString>()};
    if (hub.oneFolderCodeShown())
        return std::pair{SheetKind::oneFolderCode, std::optional<QString>()};
    return std::nullopt;
}

void SheetLayer::follow()
{
    const auto next = wanted();
    // The current sheet is kept when the model still wants the same kind for the same profile, so
    // a flag change that leaves the choice alone doesn't rebuild it.
    if (m_sheet && next && next->first == m_kind && next->second == m_profileId)
        return;
    if (m_sheet) {
        // The model no longer asks for this sheet: it goes without writing back.
        HubSheet* old = m_sheet;
        // m_sheet is cleared and the old sheet's signals to this layer are disconnected before the
        // box is replaced, so its dismissed signal can no longer reach dismiss.
        m_sheet = nullptr;
        old->disconnect(this);
        setBox(nullptr);
    }
    if (!next)
        return;
    m_kind = next->first;
    m_profileId = next->second;
    HubSheet* sheet = makeSheet(m_kind, {m_context.hub},
                                m_profileId, this);
    if (!sheet) {
        // The profile of an add-phone sheet went meanwhile.
        m_context.hub.setAddPhoneFor(std::nullopt);
        return;
    }
    m_sheet = sheet;
    // The lambda captures this sheet and its kind, so that dismiss can ignore a signal from a
    // sheet that has since been replaced.
    connect(sheet, &HubSheet::dismissed, this, [this, sheet, kind = m_kind] { dismiss(sheet, kind); });
    setBox(sheet);
    sheet->setFocus();
}

void SheetLayer::dismiss(HubSheet* sheet, SheetKind kind)
{
    if (sheet != m_sheet)
        return;
    const std::optional<QString> added = sheet->addedProfileId();
    // m_sheet is cleared before the flag writes below, so a follow run caused by them finds no
    // current sheet to keep and may show the next sheet the model asks for.
    m_sheet = nullptr;
    sheet->disconnect(this);
    setBox(nullptr);
    HubModel& hub = m_context.hub;
    // Each kind clears its own flag. Add-profile also selects the new profile if one was added,
    // and the add-phone and whose-phone sheets always force a refresh.
    switch (kind) {
    case SheetKind::addProfile:
        hub.setAddProfileShown(false);
        if (added) {
            hub.setSelectedId(*added);
            hub.forceRefresh();
        }
        break;
    case SheetKind::addPhone:
        hub.setAddPhoneFor(std::nullopt);
        hub.forceRefresh();
        break;
    case SheetKind::whosePhone:
        hub.setWhosePhoneShown(false);
        hub.forceRefresh();
        break;
    case SheetKind::firstProfile:
        hub.setFirstProfileShown(false);
        break;
    case SheetKind::oneFolderCode:
        hub.setOneFolderCodeShown(false);
        break;
    }
}

void SheetLayer::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through the sheet's own dismissed signal, so it takes the same path as the sheet
    // closing itself. With no sheet shown, the key goes on to ModalLayer.
    if (event->key() == Qt::Key_Escape && m_sheet) {
        Q_EMIT m_sheet->dismissed();
        event->accept();
        return;
    }
    ModalLayer::keyPressEvent(event);
}
