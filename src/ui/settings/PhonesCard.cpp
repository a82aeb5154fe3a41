// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PhonesCard.h"

#include "Aurora.h"
#include "Hairline.h"
#include "HubFormat.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "Loc.h"
#include "QuietButton.h"
#include "SettingsLabels.h"
#include "SettingsPhone.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

// Rows are rebuilt when the model's rows or profiles change; the 30-second clock only rewrites the
// detail lines, so relative times stay current without rebuilding rows or their buttons.
PhonesCard::PhonesCard(HubModel& hub, QWidget* parent)
    : Card(18, parent)
    , m_hub(hub)
{
    static_cast<QVBoxLayout*>(layout())->setSpacing(6);
    layout()->addWidget(SettingsLabels::heading(Loc::t(QStringLiteral("Phones"))));
    layout()->addWidget(SettingsLabels::caption(Loc::t(QStringLiteral("The phones that back up to this computer."))));
    connect(&m_hub, &HubModel::rowsChanged, this, &PhonesCard::rebuild);
    connect(&m_hub, &HubModel::peopleChanged, this, &PhonesCard::rebuild);
    m_clock.setInterval(std::chrono::seconds(30));
    connect(&m_clock, &QTimer::timeout, this, &PhonesCard::refreshDetails);
    m_clock.start();
    rebuild();
}

void PhonesCard::rebuild()
{
    // Deleting the old body (nothing on the first call) destroys every row label, so m_details,
    // which points at them, is emptied before the clock can reach a deleted label.
    delete m_body;
    m_details.clear();
    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 6, 0, 0);
    body->setSpacing(0);

    // Flattens the profiles into one phone list; see SettingsPhone::list for the order.
    const QList<SettingsPhone> phones = SettingsPhone::list(m_hub.people(), m_hub);
    // With no phones only this caption is added; the loop below adds nothing.
    if (phones.isEmpty()) {
        body->addWidget(SettingsLabels::caption(Loc::t(QStringLiteral(
            "No phones paired yet. Click Show Pairing QR Code and scan it with the Pelorin app on your phone."))));
    }
    // One time for every row, so their relative times agree.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (qsizetype i = 0; i < phones.size(); ++i) {
        // Hairlines go only between rows: three phones give two hairlines.
        if (i > 0)
            body->addWidget(makeHairline());
        body->addWidget(phoneRow(phones[i], now));
    }
    // The new body goes below the heading and the caption, where the deleted one was.
    layout()->addWidget(m_body);
    // Shown now, not at the next turn of the loop, when the card already is.
    if (isVisible())
        m_body->show();
}

QWidget* PhonesCard::phoneRow(const SettingsPhone& entry, const QDateTime& now)
{
    auto* row = new QWidget;
    // The identity keeps the name unique when the same phone id appears under two profiles.
    row->setObjectName(QStringLiteral("phone-") + entry.identity());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(10);

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* name = new HubLabel(13, QFont::DemiBold, Aurora::paper);
    name->setText(entry.phone.name);
    auto* backup = new HubLabel(12, QFont::Normal, Aurora::paperSoft);
    backup->setText(HubFormat::phoneBackup(entry.phone));
    auto* detail = new HubLabel(12, QFont::Normal, Aurora::paperFaint);
    detail->setText(HubFormat::phoneDetail(entry.phone, entry.profileName, now));
    // Keeps a copy of the entry with the label, so refreshDetails can reformat without going back
    // to the model.
    m_details.append({detail, entry});
    text->addWidget(name);
    text->addWidget(backup);
    text->addWidget(detail);
    line->addLayout(text, 1);

    QuietButton* rename = SettingsLabels::ghostButton(Loc::t(QStringLiteral("Rename")));
    QuietButton* remove = SettingsLabels::ghostButton(Loc::t(QStringLiteral("Remove")));
    line->addWidget(rename, 0, Qt::AlignVCenter);
    line->addWidget(remove, 0, Qt::AlignVCenter);
    // Copies captured by value: entry refers into a list that goes away when rebuild returns, but
    // a click may come much later.
    const PairedPhone phone = entry.phone;
    const QString profileId = entry.profileId;
    connect(rename, &QPushButton::clicked, this, [this, phone, profileId] { m_hub.promptRenamePhone(phone, profileId); });
    connect(remove, &QPushButton::clicked, this, [this, phone, profileId] { m_hub.confirmRemovePhone(phone, profileId); });
    return row;
}

void PhonesCard::refreshDetails()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Only the detail text changes; names, backup lines and buttons stay as rebuild made them.
    for (const auto& [label, entry] : std::as_const(m_details))
        label->setText(HubFormat::phoneDetail(entry.phone, entry.profileName, now));
}
