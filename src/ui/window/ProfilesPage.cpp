// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfilesPage.h"

#include "AccentButton.h"
#include "ActivityCard.h"
#include "Aurora.h"
#include "Card.h"
#include "FirewallNote.h"
#include "Glyph.h"
#include "Hairline.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "Loc.h"
#include "ProfileRowView.h"
#include "QuietButton.h"
#include "WindowContext.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

// The page is laid out as a header, the firewall note, the card of profile rows and the activity
// of all profiles. The activity card's clear callback passes no profile id, unlike a single
// profile's page.
ProfilesPage::ProfilesPage(const WindowContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_dot(new Glyph(Glyph::Shape::dot, Aurora::ember, 9))
    , m_word(new HubLabel(13, QFont::DemiBold, Aurora::paperSoft, false))
    , m_headline(new HubLabel(26, QFont::DemiBold, Aurora::paper))
    , m_notRunning(new HubLabel(13, QFont::Normal, Aurora::paperSoft))
    , m_previews(new HubLabel(13, QFont::Normal, Aurora::ember))
    , m_code(new QuietButton(Loc::t(QStringLiteral("Show Pairing QR Code")), {.color = Aurora::paper}))
    , m_start(new AccentButton(Loc::t(QStringLiteral("Start"))))
    , m_firewall(new FirewallNote({}))
    , m_list(new Card(6))
    , m_activity(new ActivityCard([this] { m_context.hub.copyActivity(); },
                                  [this] { m_context.hub.clearActivity(std::nullopt); }))
{
    m_notRunning->setText(Loc::t(QStringLiteral("Phones can't back up until the backup service is running.")));
    auto* status = new QHBoxLayout;
    status->setSpacing(7);
    status->addWidget(m_dot, 0, Qt::AlignVCenter);
    status->addWidget(m_word);
    status->addStretch();
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addLayout(status);
    left->addWidget(m_headline);
    left->addWidget(m_notRunning);
    left->addWidget(m_previews);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addLayout(left, 1);
    // Buttons of different heights share a centre line.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_code, 0, Qt::AlignVCenter);
    buttons->addWidget(m_start, 0, Qt::AlignVCenter);
    header->addLayout(buttons);
    // The button row keeps to the top of the header when the text on the left is taller.
    header->setAlignment(buttons, Qt::AlignTop);

    // Spacing is zero because hairline widgets separate the rows.
    m_list->layout()->setSpacing(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addLayout(header);
    layout->addWidget(m_firewall);
    layout->addWidget(m_list);
    layout->addWidget(m_activity);
    layout->addStretch();

    connect(m_code, &QPushButton::clicked, this, [this] { m_context.hub.showPairingCode(); });
    connect(m_start, &QPushButton::clicked, &m_context.hub, &HubModel::startService);
    connect(m_firewall->openButton(), &QPushButton::clicked, &m_context.hub, &HubModel::openFirewallSettings);
    // The service header is refreshed on three signals, and the activity card on three more below.
    connect(&m_context.hub, &HubModel::serviceStateChanged, this, &ProfilesPage::followService);
    connect(&m_context.hub, &HubModel::serviceWordsChanged, this, &ProfilesPage::followService);
    connect(&m_context.hub, &HubModel::previewDiskFullChanged, this, &ProfilesPage::followService);
    connect(&m_context.hub, &HubModel::firewallChanged, this, &ProfilesPage::followFirewall);
    connect(&m_context.hub, &HubModel::peopleChanged, this, &ProfilesPage::followPeople);
    connect(&m_context.hub, &HubModel::rowsChanged, this, &ProfilesPage::followRows);
    connect(&m_context.hub, &HubModel::allActivityChanged, this, &ProfilesPage::followActivity);
    connect(&m_context.hub, &HubModel::damagedNoticeChanged, this, &ProfilesPage::followActivity);
    connect(&m_context.hub, &HubModel::backupsReadChanged, this, &ProfilesPage::followActivity);
    // followPeople itself ends with followRows and followActivity, so those two need no separate
    // first call.
    followService();
    followFirewall();
    followPeople();
}

void ProfilesPage::followService()
{
    // Only the running kind counts as running. Every other state gives the ember dot, the
    // not-running text and the Start button.
    const bool running = m_context.hub.serviceState().kind() == ServerState::Kind::running;
    m_dot->setColor(running ? Aurora::mint : Aurora::ember);
    m_word->setText(m_context.hub.statusWord());
    m_headline->setTextOrHide(m_context.hub.profilesHeadline());
    m_notRunning->setVisible(!running);
    const std::optional<PreviewPreparation> preview = m_context.hub.previewDiskFull();
    // The low-disk notice shows only while the service runs and the hub reports a value. Otherwise
    // an empty text is passed.
    m_previews->setTextOrHide(running && preview
                                  ? Loc::tf(QStringLiteral("Photo previews paused: low disk space · {0} remaining"),
                                            preview->remaining)
                                  : QString());
    m_start->setVisible(!running);
}

void ProfilesPage::followFirewall()
{
    const FirewallView view = m_context.hub.firewall();
    // The note shows only for the two blocked views. Its text is refreshed only then, so a hidden
    // note keeps its last text.
    const bool blocked = view == FirewallView::blockedApp || view == FirewallView::blockedAll;
    if (blocked)
        m_firewall->setText(m_context.hub.firewallText());
    m_firewall->setVisible(blocked);
}

void ProfilesPage::followPeople()
{
    const QList<Profile> people = m_context.hub.people();
    QHash<QString, ProfileRowView*> kept;
    QLayout* layout = m_list->layout();
    // The layout is emptied. Row views are left alive for reuse, while hairlines and any other
    // widgets are deleted later.
    while (QLayoutItem* item = layout->takeAt(0)) {
        QWidget* widget = item->widget();
        auto* row = qobject_cast<ProfileRowView*>(widget);
        if (!row && widget)
            widget->deleteLater();
        delete item;
    }
    for (const Profile& person : people) {
        // take removes each reused row from m_rows. Whatever is left after the loop belongs to
        // profiles that are gone.
        ProfileRowView* row = m_rows.take(person.id);
        if (!row) {
            row = new ProfileRowView;
            // A click selects that profile and switches to the home tab. The id is captured by
            // value.
            connect(row, &ProfileRowView::clicked, this, [this, id = person.id] {
                m_context.hub.setSelectedId(id);
                m_context.hub.setTab(HubTab::home);
            });
        }
        // A hairline goes only between rows, never before the first. For example, three people
        // give row, line, row, line, row.
        if (!kept.isEmpty())
            layout->addWidget(makeHairline());
        layout->addWidget(row);
        kept.insert(person.id, row);
    }
    // These rows are no longer in the layout and are deleted at once.
    qDeleteAll(m_rows);
    m_rows = kept;
    // The list card is hidden when there are no profiles.
    m_list->setVisible(!people.isEmpty());
    followRows();
    followActivity();
}

void ProfilesPage::followRows()
{
    for (const Profile& person : m_context.hub.people()) {
        // Only profiles with a row view are updated. setContent skips rows whose data is
        // unchanged.
        if (ProfileRowView* row = m_rows.value(person.id))
            row->setContent(person, m_context.hub.row(person.id));
    }
}

void ProfilesPage::followActivity()
{
    // The card gets all activity, the damaged notice, whether there is more than one profile, and
    // the read state of the backups.
    m_activity->setContent(m_context.hub.allActivity(), m_context.hub.damagedNotice(),
                           m_context.hub.people().size() > 1, m_context.hub.backupsRead());
}
