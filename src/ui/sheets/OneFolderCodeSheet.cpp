// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "OneFolderCodeSheet.h"

#include "Aurora.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "QRCodeView.h"
#include "QuietButton.h"
#include "SheetBar.h"
#include "SheetSizes.h"

#include <QVBoxLayout>

namespace {

// Edge of the square code, passed to QRCodeView.
constexpr int codeEdge = 200;

} // namespace

// The sheet only reads from the hub, hence the const reference.
OneFolderCodeSheet::OneFolderCodeSheet(const HubModel& hub, QWidget* parent)
    : HubSheet(parent)
    , m_hub(hub)
    , m_title(new HubLabel(20, QFont::DemiBold, Aurora::paper))
    , m_code(new QRCodeView(codeEdge))
    , m_text(new HubLabel(14, QFont::Normal, Aurora::paperSoft))
    , m_close(new QuietButton(QString(), {.color = Aurora::paper}))
{
    // The title and text are centred to match the code, which the layout centres below.
    m_title->setAlignment(Qt::AlignHCenter);
    m_text->setAlignment(Qt::AlignHCenter);
    auto* bar = new SheetBar;
    bar->addButton(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(SheetSizes::sideMargin, SheetSizes::topMargin, SheetSizes::sideMargin,
                               SheetSizes::bottomMargin);
    layout->setSpacing(18);
    layout->addWidget(m_title);
    layout->addWidget(m_code, 0, Qt::AlignHCenter);
    layout->addWidget(m_text);
    layout->addWidget(bar);

    connect(m_close, &QPushButton::clicked, this, &HubSheet::dismissed);
    // Close is both the Return and the Escape button and stays shown and enabled, so either key
    // closes the sheet.
    setKeyButtons(m_close, m_close);
    connect(Loc::notifier(), &LocNotifier::changed, this, &OneFolderCodeSheet::refresh);
    refresh();
    keepWidth(SheetSizes::narrowSheetWidth);
}

void OneFolderCodeSheet::showEvent(QShowEvent* event)
{
    HubSheet::showEvent(event);
    // The addresses may have changed since the sheet was made.
    refresh();
}

void OneFolderCodeSheet::refresh()
{
    m_title->setText(Loc::t(QStringLiteral("Scan this with the phone")));
    // The payload is read again on each refresh, so every show and every language change redraws
    // the code from the hub's current data.
    m_code->setPayload(m_hub.mainLibraryPayload());
    m_text->setText(Loc::t(QStringLiteral("Open Pelorin on the phone, tap Scan QR Code and point the camera here.")));
    m_close->setText(Loc::t(QStringLiteral("Close")));
}
