// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfilesCard.h"

#include "Aurora.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "Loc.h"
#include "PathField.h"
#include "Profile.h"
#include "QuietButton.h"
#include "SettingsLabels.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Any change to the profiles, the setup state or the storage path rebuilds the card's body beneath
// its heading.
ProfilesCard::ProfilesCard(HubModel& hub, QWidget* parent)
    : Card(18, parent)
    , m_hub(hub)
{
    static_cast<QVBoxLayout*>(layout())->setSpacing(10);
    layout()->addWidget(SettingsLabels::heading(Loc::t(QStringLiteral("Profiles and folders"))));
    // One initializer list holds all three member pointers, so the three signals must share one
    // signature.
    for (auto signal : {&HubModel::peopleChanged, &HubModel::setupCompletedChanged, &HubModel::storagePathChanged})
        connect(&m_hub, signal, this, &ProfilesCard::rebuild);
    rebuild();
}

void ProfilesCard::rebuild()
{
    // Replaces the whole body on each rebuild; on the first call there is none to delete.
    delete m_body;
    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);

    // Three cases: profiles give a caption and one row each; no profile after setup gives the
    // storage folder; no profile before setup only says what setup will do.
    const QList<Profile> people = m_hub.people();
    if (!people.isEmpty()) {
        body->addWidget(SettingsLabels::caption(Loc::t(QStringLiteral("Each profile's photos are kept in its own folder."))));
        for (const Profile& person : people)
            body->addWidget(profileRow(person));
    } else if (m_hub.setupCompleted()) {
        body->addWidget(SettingsLabels::caption(Loc::t(QStringLiteral(
            "Everything your phones send is stored here. On Home, click Set Up Profiles to say whose photos these are."))));
        body->addWidget(new PathField(m_hub.storagePath(), Loc::t(QStringLiteral("Folder"))));
    } else {
        body->addWidget(SettingsLabels::caption(
            Loc::t(QStringLiteral("Setup names the first profile, chooses where its photos go and pairs the phone."))));
    }
    layout()->addWidget(m_body);
    // Shown now, not at the next turn of the loop, when the card already is.
    if (isVisible())
        m_body->show();
}

QWidget* ProfilesCard::profileRow(const Profile& profile)
{
    auto* row = new QWidget;
    // The name carries the profile's id, so each row can be told apart.
    row->setObjectName(QStringLiteral("profile-") + profile.id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);

    // A long name wraps in its column.
    auto* name = new HubLabel(13, QFont::DemiBold, Aurora::paper);
    // A fixed name column starts every folder field at the same x, whatever the name's length.
    name->setFixedWidth(130);
    name->setText(profile.name);
    line->addWidget(name);
    line->addWidget(new PathField(profile.folder, Loc::t(QStringLiteral("Folder"))), 1);

    QuietButton* rename = SettingsLabels::ghostButton(Loc::t(QStringLiteral("Rename")));
    QuietButton* remove = SettingsLabels::ghostButton(Loc::t(QStringLiteral("Remove Profile")));
    line->addWidget(rename);
    line->addWidget(remove);
    // The id is copied because profile lives in a list that rebuild drops on return.
    const QString id = profile.id;
    connect(rename, &QPushButton::clicked, this, [this, id] { m_hub.promptRename(id); });
    connect(remove, &QPushButton::clicked, this, [this, id] { m_hub.confirmRemove(id); });
    return row;
}
