// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FirstProfileSheet.h"

#include "AccentButton.h"
#include "Aurora.h"
#include "HubField.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "PathField.h"
#include "ProfileRules.h"
#include "QuietButton.h"
#include "SheetBar.h"
#include "SheetSizes.h"

#include <QPointer>
#include <QVBoxLayout>

// The folder field shows the hub's storage path; the other texts start empty and refresh fills
// them.
FirstProfileSheet::FirstProfileSheet(HubModel& hub, QWidget* parent)
    : HubSheet(parent)
    , m_hub(hub)
    , m_title(new HubLabel(20, QFont::DemiBold, Aurora::paper))
    , m_folder(new PathField(hub.storagePath(), QString()))
    , m_text(new HubLabel(14, QFont::Normal, Aurora::paperSoft))
    , m_phone(new HubLabel(13, QFont::Normal, Aurora::paperFaint))
    , m_name(new HubField(QString(), ProfileRules::maxNameLength))
    , m_problemLabel(new HubLabel(13, QFont::Normal, Aurora::ember))
    , m_later(new QuietButton(QString(), {.color = Aurora::paper}))
    , m_continue(new AccentButton(QString()))
{
    auto* bar = new SheetBar;
    bar->addButton(m_later);
    bar->addButton(m_continue);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(SheetSizes::sideMargin, SheetSizes::topMargin, SheetSizes::sideMargin,
                               SheetSizes::bottomMargin);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(m_folder);
    layout->addWidget(m_text);
    layout->addWidget(m_phone);
    layout->addSpacing(4);
    layout->addWidget(m_name);
    layout->addWidget(m_problemLabel);
    layout->addSpacing(10);
    layout->addWidget(bar);

    // Each edit recomputes the problem shown under the name.
    connect(m_name, &QLineEdit::textChanged, this, &FirstProfileSheet::nameEdited);
    connect(m_later, &QPushButton::clicked, this, &HubSheet::dismissed);
    connect(m_continue, &QPushButton::clicked, this, &FirstProfileSheet::confirm);
    setKeyButtons(m_continue, m_later);
    // The phone line is read again only if it was already asked for, so a language change never
    // starts the first read before the sheet is shown.
    connect(Loc::notifier(), &LocNotifier::changed, this, [this] {
        refresh();
        // The phone line is worded in the language it was read in.
        if (m_phoneLineAsked)
            readPhoneLine();
    });
    refresh();
    keepWidth(SheetSizes::narrowSheetWidth);
    setFocusProxy(m_name);
}

void FirstProfileSheet::showEvent(QShowEvent* event)
{
    HubSheet::showEvent(event);
    // The flag is set before the read starts, so only the first show asks the hub; later shows do
    // not.
    if (!m_phoneLineAsked) {
        m_phoneLineAsked = true;
        readPhoneLine();
    }
}

QCoro::Task<> FirstProfileSheet::readPhoneLine()
{
    QPointer<FirstProfileSheet> self(this);
    // The sheet may be deleted while the hub answers; the QPointer check keeps the code after the
    // await from touching members then.
    const QString line = co_await m_hub.firstProfilePhoneLine();
    if (!self)
        co_return;
    m_phoneLine = line;
    refresh();
}

void FirstProfileSheet::nameEdited()
{
    const QString name = m_name->text();
    // A blank name shows no problem, though Continue stays off for it; otherwise the text is the
    // rule's message, or empty when the name passes.
    m_problem = name.trimmed().isEmpty()
                    ? QString()
                    : ProfileRules::nameProblem(name, m_hub.people(), std::nullopt).value_or(QString());
    refresh();
}

QCoro::Task<> FirstProfileSheet::confirm()
{
    // Continue is off while a confirm runs or the name fails, so a repeated call returns at once.
    if (!m_continue->isEnabled())
        co_return;
    QPointer<FirstProfileSheet> self(this);
    m_busy = true;
    refresh();
    // The hub answers with a problem text, or nothing when the first profile was made.
    const std::optional<QString> problem = co_await m_hub.confirmFirstProfile(m_name->text());
    if (!self)
        co_return;
    m_busy = false;
    // Success closes the sheet; a failure keeps it open with the reason under the name and
    // Continue enabled again.
    if (!problem) {
        Q_EMIT dismissed();
        co_return;
    }
    m_problem = *problem;
    refresh();
}

void FirstProfileSheet::refresh()
{
    m_title->setText(Loc::t(QStringLiteral("Whose photos are in this folder?")));
    m_text->setText(Loc::t(QStringLiteral("Pelorin Hub now keeps a profile for each person, each with their own "
                                          "folder. This folder becomes the first profile. Nothing is moved, and the "
                                          "phone stays paired.")));
    // The phone line stays hidden while it is empty, such as before the read returns.
    m_phone->setTextOrHide(m_phoneLine);
    m_folder->setAccessibleName(Loc::t(QStringLiteral("Folder")));
    m_name->setAccessibleName(Loc::t(QStringLiteral("Whose photos are in this folder?")));
    m_problemLabel->setTextOrHide(m_problem);
    m_later->setText(Loc::t(QStringLiteral("Later")));
    m_continue->setText(m_busy ? Loc::t(QStringLiteral("Setting up…")) : Loc::t(QStringLiteral("Continue")));
    // The same name rule as in nameEdited is applied here, so Continue is right whatever called
    // refresh.
    const bool nameOk = !m_name->text().trimmed().isEmpty()
                        && !ProfileRules::nameProblem(m_name->text(), m_hub.people(), std::nullopt);
    m_continue->setEnabled(!m_busy && nameOk);
}
