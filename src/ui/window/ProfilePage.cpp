// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfilePage.h"

#include "AccentButton.h"
#include "ActivityCard.h"
#include "Aurora.h"
#include "Avatar.h"
#include "Card.h"
#include "CardButton.h"
#include "ClearScrollArea.h"
#include "GlyphButton.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "LocalNetworkNoteView.h"
#include "Loc.h"
#include "Pill.h"
#include "PillButton.h"
#include "ProblemBlock.h"
#include "QuietButton.h"
#include "RowPills.h"
#include "WindowContext.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// This is the minimum height of each of the three cards. It is also the most the phone list grows
// to before it scrolls.
constexpr int cardHeight = 86;

// The small semibold, ghost-coloured label used for each card's title.
HubLabel* caption(const QString& text)
{
    auto* label = new HubLabel(Aurora::captionPixels, QFont::DemiBold, Aurora::paperGhost, false);
    label->setText(text);
    return label;
}

// The path with a place to break the line after each folder: a path has no
// spaces where a label could wrap it.
QString breakable(QString path)
{
    // Each slash gets a zero-width space after it, so a label can wrap after any folder while the
    // text looks unchanged. Opening the folder uses the raw path, not this string.
    return path.replace(u'/', QStringLiteral("/\u200B"));
}

} // namespace

// The page keeps a reference to the context, so the WindowContext must outlive it. The activity
// card's clear callback clears only this profile's activity, by m_id.
ProfilePage::ProfilePage(const WindowContext& context, const QString& profileId, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_id(profileId)
    , m_avatar(new Avatar(profileId, {}, 44))
    , m_name(new HubLabel(26, QFont::DemiBold, Aurora::paper))
    , m_problemPill(new PillButton({}, QStringLiteral("problem")))
    , m_state(new Pill({}, QStringLiteral("plain")))
    , m_line(new HubLabel(13, QFont::Normal, Aurora::paperSoft))
    , m_code(new QuietButton(Loc::t(QStringLiteral("Show Pairing QR Code")), {.color = Aurora::paper}))
    , m_more(new QMenu(this))
    , m_problems(new QWidget)
    , m_problemsLayout(new QVBoxLayout(m_problems))
    , m_localNote(new LocalNetworkNoteView(m_context.hub))
    , m_bytes(new HubLabel(22, QFont::DemiBold, Aurora::paper, false))
    , m_free(new HubLabel(12, QFont::Normal, Aurora::paperFaint))
    , m_folderText(new HubLabel(12.5, QFont::Normal, Aurora::paper))
    , m_folderCard(new CardButton(cardHeight))
    , m_phonesHeading(caption({}))
    , m_phoneList(new HubLabel(13, QFont::Normal, Aurora::paper))
    , m_phoneScroll(new ClearScrollArea)
    , m_activity(new ActivityCard({}, [this] { m_context.hub.clearActivity(m_id); }))
{
    auto* library = new AccentButton(Loc::t(QStringLiteral("Open Library")));
    auto* more = new GlyphButton(Glyph::Shape::ellipsis, Aurora::paperSoft, 32);
    more->setAccessibleName(Loc::t(QStringLiteral("More")));
    more->setToolTip(more->accessibleName());
    // The menu entries pass this page's id to the hub, which does the prompting and confirming.
    connect(m_more->addAction(Loc::t(QStringLiteral("Rename…"))), &QAction::triggered, this,
            [this] { m_context.hub.promptRename(m_id); });
    connect(m_more->addAction(Loc::t(QStringLiteral("Remove Profile…"))), &QAction::triggered, this,
            [this] { m_context.hub.confirmRemove(m_id); });
    // The menu opens below the button's bottom-left corner, mapped to screen coordinates as popup
    // expects.
    connect(more, &GlyphButton::clicked, this, [this, more] { m_more->popup(more->mapToGlobal(QPoint(0, more->height()))); });

    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    pills->addWidget(m_problemPill);
    pills->addWidget(m_state);
    pills->addStretch();
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    titles->addWidget(m_name);
    titles->addLayout(pills);
    titles->addWidget(m_line);
    auto* identity = new QHBoxLayout;
    identity->setSpacing(12);
    identity->addWidget(m_avatar, 0, Qt::AlignTop);
    // Stretch factor 1 gives the titles all the width left beside the avatar.
    identity->addLayout(titles, 1);
    // The actions keep a row of their own at the right, so that a long
    // name and long translations fit the narrowest window.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch();
    actions->addWidget(m_code, 0, Qt::AlignVCenter);
    actions->addWidget(library, 0, Qt::AlignVCenter);
    actions->addWidget(more, 0, Qt::AlignVCenter);
    auto* header = new QVBoxLayout;
    header->setSpacing(10);
    header->addLayout(identity);
    header->addLayout(actions);

    m_problemsLayout->setContentsMargins(0, 0, 0, 0);
    m_problemsLayout->setSpacing(8);
    // The problem list starts hidden. Only clicks on the problem pill open it.
    m_problems->hide();

    auto* space = new Card(14);
    space->setMinimumHeight(cardHeight);
    space->layout()->setSpacing(4);
    space->layout()->addWidget(caption(Loc::t(QStringLiteral("SPACE USED"))));
    space->layout()->addWidget(m_bytes);
    space->layout()->addWidget(m_free);
    // The stretch pushes the caption and figures to the top when a neighbouring card is taller.
    static_cast<QVBoxLayout*>(space->layout())->addStretch();

    m_folderCard->setAccessibleName(Loc::t(QStringLiteral("Open the folder in the file manager")));
    m_folderCard->setCursor(Qt::PointingHandCursor);
    // The labels inside the card let mouse events pass through, so a click anywhere on the card
    // reaches the CardButton.
    m_folderText->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Reads as a link; the whole card is the button. The path and the link
    // wrap, and the card grows to hold them.
    auto* link = new HubLabel(13, QFont::DemiBold, Aurora::bloom);
    link->setText(Loc::t(QStringLiteral("Open in the file manager")));
    link->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* folderLayout = new QVBoxLayout(m_folderCard);
    folderLayout->setContentsMargins(14, 14, 14, 14);
    folderLayout->setSpacing(4);
    QLabel* storedIn = caption(Loc::t(QStringLiteral("STORED IN")));
    storedIn->setAttribute(Qt::WA_TransparentForMouseEvents);
    folderLayout->addWidget(storedIn);
    folderLayout->addWidget(m_folderText);
    folderLayout->addWidget(link);
    folderLayout->addStretch();

    auto* phones = new Card(14);
    phones->setMinimumHeight(cardHeight);
    phones->layout()->setSpacing(4);
    phones->layout()->addWidget(m_phonesHeading);
    // The phone list sits in a scroll area, whose height followRow sets from the number of phones.
    m_phoneScroll->setContent(m_phoneList);
    m_phoneList->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    phones->layout()->addWidget(m_phoneScroll);
    static_cast<QVBoxLayout*>(phones->layout())->addStretch();

    // Three equal cards whatever their contents; the folder card grows to
    // its wrapped path.
    for (QWidget* card : std::initializer_list<QWidget*>{space, m_folderCard, phones})
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Equal stretch factors, together with the Ignored width policy above, split the row into
    // thirds.
    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(space, 1);
    cards->addWidget(m_folderCard, 1);
    cards->addWidget(phones, 1);

    m_activity->setMinimumHeight(220);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addLayout(header);
    layout->addWidget(m_problems);
    layout->addWidget(m_localNote);
    layout->addLayout(cards);
    layout->addWidget(m_activity);
    // The final stretch keeps the sections at the top when the page is taller than its contents.
    layout->addStretch();

    // The open or closed state lives in m_showProblems, so buildProblems can restore it after
    // rebuilding the blocks.
    connect(m_problemPill, &PillButton::clicked, this, [this] {
        m_showProblems = !m_showProblems;
        m_problems->setVisible(m_showProblems);
    });
    connect(m_code, &QPushButton::clicked, this, [this] { m_context.hub.setAddPhoneFor(m_id); });
    connect(library, &QPushButton::clicked, this, [this] { m_context.hub.openPhotos(m_id); });
    // m_folder is read when the card is clicked, so the click always opens the path followProfile
    // last stored.
    connect(m_folderCard, &QPushButton::clicked, this, [this] { m_context.hub.openFolder(m_folder); });
    // rowsChanged is connected twice, to followRow and to followNote. The note's visibility is
    // also rechecked on both local-network signals.
    connect(&m_context.hub, &HubModel::peopleChanged, this, &ProfilePage::followProfile);
    connect(&m_context.hub, &HubModel::rowsChanged, this, &ProfilePage::followRow);
    connect(&m_context.hub, &HubModel::localNetworkChanged, this, &ProfilePage::followNote);
    connect(&m_context.hub, &HubModel::localNetworkNoteHiddenAtChanged, this, &ProfilePage::followNote);
    connect(&m_context.hub, &HubModel::rowsChanged, this, &ProfilePage::followNote);
    // The profile is filled first. m_row is then set up before followRow, because followRow
    // compares against it.
    followProfile();
    m_row = ProfileRowState::fresh();
    m_row.line = QStringLiteral("\n"); // differs from any row: the first followRow draws
    followRow();
    followNote();
}

void ProfilePage::followProfile()
{
    // All people are scanned with no early stop. If this id is gone, nothing changes and the page
    // keeps its last values.
    for (const Profile& person : m_context.hub.people()) {
        if (person.id != m_id)
            continue;
        m_avatar->setProfile(person.id, person.name);
        m_name->setText(person.name);
        m_folder = person.folder;
        m_folderText->setText(breakable(person.folder));
        m_folderCard->setAccessibleDescription(person.folder);
    }
}

void ProfilePage::followRow()
{
    const ProfileRowState row = m_context.hub.row(m_id);
    // An identical row changes nothing, so repeated rowsChanged signals cost only this comparison.
    if (row == m_row)
        return;
    // This must be computed before m_row is overwritten. Blocks are rebuilt only when the problems
    // differ, so other changes leave the existing blocks and their buttons in place.
    const bool problemsChanged = row.problems != m_row.problems;
    m_row = row;
    m_problemPill->setText(RowPills::problemText(row.problems));
    m_problemPill->setAccessibleName(m_problemPill->text());
    // The pill's size hint depends on its text. Without updateGeometry the layout would keep the
    // old width.
    m_problemPill->updateGeometry();
    m_problemPill->setVisible(!row.problems.isEmpty());
    m_state->setText(row.stateText);
    m_state->setKind(RowPills::stateKind(row.stateKind));
    m_state->setVisible(!row.stateText.isEmpty());
    m_line->setTextOrHide(row.line);
    m_bytes->setText(row.bytesText);
    m_free->setTextOrHide(row.freeText);
    m_phonesHeading->setText(row.phonesHeading);
    m_phoneList->setText(row.noPhonesYet ? Loc::t(QStringLiteral("None paired")) : row.phoneNames.join(u'\n'));
    // "None paired" counts as one line, and an empty phone list still counts as one.
    const int lines = row.noPhonesYet ? 1 : std::max<int>(1, int(row.phoneNames.size()));
    const int lineHeight = m_phoneList->fontMetrics().lineSpacing();
    // For example, with a line spacing of 17 and 3 phones, the height is 3 × 17 + 4 = 55 with no
    // scroll bar. With 5 or more phones it is fixed at cardHeight (86) and scrolls as needed.
    m_phoneScroll->setFixedHeight(lines >= 5 ? cardHeight : lines * lineHeight + 4);
    m_phoneScroll->setVerticalScrollBarPolicy(lines >= 5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_activity->setContent(row.activity, {}, false, row.activityRead);
    if (problemsChanged)
        buildProblems();
}

void ProfilePage::buildProblems()
{
    // takeAt(0) is repeated until it returns null, which empties the layout. Blocks are hidden at
    // once and deleted later, so a block is not destroyed while its own button's click is still
    // being handled.
    while (QLayoutItem* item = m_problemsLayout->takeAt(0)) {
        if (QWidget* block = item->widget()) {
            block->hide();
            block->deleteLater();
        }
        // This frees the layout item only; the widget is handled above.
        delete item;
    }
    for (const ProblemItem& item : m_row.problems) {
        // Each callback captures its action by value, along with the page, so it does not depend
        // on m_row staying unchanged.
        m_problemsLayout->addWidget(new ProblemBlock(item, [this, action = item.problem.action] {
            m_context.hub.perform(action, m_id);
        }));
    }
    // When no problems are left, the toggle is reset. The list then won't reopen by itself when
    // new problems appear.
    if (m_row.problems.isEmpty())
        m_showProblems = false;
    m_problems->setVisible(m_showProblems);
}

void ProfilePage::followNote()
{
    // Whether the note shows is decided entirely by the hub.
    m_localNote->setVisible(m_context.hub.showsLocalNetworkNote());
}
