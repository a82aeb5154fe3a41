// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "WhosePhoneSheet.h"

#include "AddPhoneSheet.h"
#include "Aurora.h"
#include "ClearScrollArea.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "ProfilePickButton.h"
#include "QuietButton.h"
#include "SheetBar.h"
#include "SheetSizes.h"

#include <QVBoxLayout>

namespace {

// Rows shown before the list scrolls: the sheet stays inside the smallest
// window.
constexpr int visibleRows = 6;
// Gap between rows in pixels; it is used in the layout and in the scroll height below, so the two
// stay in step.
constexpr int rowSpacing = 8;

} // namespace

WhosePhoneSheet::WhosePhoneSheet(const HubModel& hub, QWidget* parent)
    : HubSheet(parent)
    , m_hub(hub)
    , m_list(new QWidget)
    , m_title(new HubLabel(20, QFont::DemiBold, Aurora::paper))
    , m_text(new HubLabel(14, QFont::Normal, Aurora::paperSoft))
    , m_cancel(new QuietButton(QString(), {.color = Aurora::paper}))
{
    auto* rows = new QWidget;
    auto* rowLayout = new QVBoxLayout(rows);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(rowSpacing);
    // One button per profile, in the order people() returns them; each lambda captures its own
    // copy of the id, so a click always names the profile of its row.
    for (const Profile& profile : hub.people()) {
        auto* button = new ProfilePickButton(profile.id, profile.name);
        connect(button, &QPushButton::clicked, this, [this, id = profile.id] { pick(id); });
        rowLayout->addWidget(button);
        m_buttons << button;
    }
    auto* scroll = new ClearScrollArea;
    scroll->setContent(rows);
    // All rows are taken to be as tall as the first. With 8 profiles and rows 56 tall, shown is 6
    // and the height is 6*56 + 5*8 = 376; with no profiles the area is 0 tall.
    const int rowHeight = m_buttons.isEmpty() ? 0 : m_buttons.constFirst()->sizeHint().height();
    const int shown = std::min<int>(int(m_buttons.size()), visibleRows);
    scroll->setFixedHeight(shown * rowHeight + std::max(0, shown - 1) * rowSpacing);

    auto* bar = new SheetBar;
    bar->addButton(m_cancel);
    auto* listLayout = new QVBoxLayout(m_list);
    listLayout->setContentsMargins(SheetSizes::sideMargin, SheetSizes::topMargin, SheetSizes::sideMargin,
                                   SheetSizes::bottomMargin);
    listLayout->setSpacing(12);
    listLayout->addWidget(m_title);
    listLayout->addWidget(m_text);
    listLayout->addSpacing(6);
    listLayout->addWidget(scroll);
    listLayout->addSpacing(8);
    listLayout->addWidget(bar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    connect(m_cancel, &QPushButton::clicked, this, &HubSheet::dismissed);
    setKeyButtons(nullptr, m_cancel);
    // The texts are set only in refresh, so a language change retranslates them; the direct call
    // fills them the first time.
    connect(Loc::notifier(), &LocNotifier::changed, this, &WhosePhoneSheet::refresh);
    refresh();
    // The width of the code sheet is kept from the start, since pick() later shows the code inside
    // this same sheet.
    keepWidth(SheetSizes::codeSheetWidth);
    // With no profiles there is no button to focus, so no focus proxy is set.
    if (!m_buttons.isEmpty())
        setFocusProxy(m_buttons.constFirst());
}

void WhosePhoneSheet::pick(const QString& id)
{
    // Only the first pick counts; later clicks do nothing once a code sheet exists.
    if (m_code)
        return;
    // The id is looked up again in the model's current people, not in the list as built; an id no
    // longer there leaves the list showing.
    const QList<Profile> people = m_hub.people();
    const auto picked = std::find_if(people.begin(), people.end(), [&](const Profile& p) { return p.id == id; });
    if (picked == people.end())
        return;
    m_code = new AddPhoneSheet(*picked, m_hub.port());
    // Forwarding dismissed means closing the code closes the whole sheet.
    connect(m_code, &HubSheet::dismissed, this, &HubSheet::dismissed);
    // The focus proxy pointed at a profile button that is about to be hidden, and Cancel is hidden
    // with the list, so both are dropped before the code takes focus.
    setFocusProxy(nullptr);
    m_list->hide();
    // layout() is the outer layout from the constructor, so the code sheet takes the hidden list's
    // place.
    layout()->addWidget(m_code);
    m_code->show();
    setKeyButtons(nullptr, nullptr);
    m_code->setFocus();
}

void WhosePhoneSheet::refresh()
{
    m_title->setText(Loc::t(QStringLiteral("Which Profile?")));
    m_text->setText(Loc::t(QStringLiteral("Select the profile that you want your phone to start backing up to")));
    m_cancel->setText(Loc::t(QStringLiteral("Cancel")));
}
