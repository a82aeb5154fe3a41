// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AddProfileSheet.h"

#include "AccentButton.h"
#include "Aurora.h"
#include "FolderChoiceView.h"
#include "Hairline.h"
#include "HubField.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "PairWaitModel.h"
#include "PairWaitView.h"
#include "ProfileRules.h"
#include "ProfileText.h"
#include "QuietButton.h"
#include "SheetBar.h"
#include "SheetSizes.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

// m_folder is declared before m_folderView in the header, so the folder choice exists when the
// view is built on it; all texts start empty and refresh fills them.
AddProfileSheet::AddProfileSheet(HubModel& hub, QWidget* parent)
    : HubSheet(parent)
    , m_hub(hub)
    , m_folder(hub.folderChoice(QString(), std::nullopt, std::nullopt, FolderChoiceView::services(this)))
    , m_header(new HubLabel(20, QFont::DemiBold, Aurora::paper, false))
    , m_stepLabel(new HubLabel(13, QFont::Normal, Aurora::paperFaint, false))
    , m_nameStep(new QWidget)
    , m_nameTitle(new HubLabel(15, QFont::DemiBold, Aurora::paper))
    , m_name(new HubField(QString(), ProfileRules::maxNameLength))
    , m_example(new HubLabel(12, QFont::Normal, Aurora::paperFaint))
    , m_folderView(new FolderChoiceView(*m_folder))
    , m_codeStep(new QWidget)
    , m_setUpTitle(new HubLabel(20, QFont::DemiBold, Aurora::paper))
    , m_setUpText(new HubLabel(14, QFont::Normal, Aurora::paperSoft))
    , m_bar(new SheetBar)
    , m_cancel(new QuietButton(QString(), {.color = Aurora::paper}))
    , m_showCode(new QuietButton(QString(), {.color = Aurora::paper}))
    , m_main(new AccentButton(QString()))
{
    auto* header = new QHBoxLayout;
    header->addWidget(m_header);
    header->addStretch();
    // The step label sits at the right end of the header row, aligned to the bottom of the title.
    header->addWidget(m_stepLabel, 0, Qt::AlignBottom);

    auto* nameLayout = new QVBoxLayout(m_nameStep);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(8);
    nameLayout->addWidget(m_nameTitle);
    nameLayout->addWidget(m_name);
    nameLayout->addWidget(m_example);
    nameLayout->addSpacing(14);
    nameLayout->addWidget(m_folderView);

    auto* codeLayout = new QVBoxLayout(m_codeStep);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(12);
    codeLayout->addWidget(m_setUpTitle);
    // The pairing code's view is added to this layout later, by showCode, below these texts.
    codeLayout->addWidget(m_setUpText);

    // One step at a time; the sheet takes the height of the one shown.
    m_codeStep->hide();

    // All three buttons stay in the bar; refresh decides which are visible.
    m_bar->addButton(m_cancel);
    m_bar->addButton(m_showCode);
    m_bar->addButton(m_main);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(SheetSizes::sideMargin, SheetSizes::topMargin, SheetSizes::sideMargin,
                               SheetSizes::bottomMargin);
    layout->setSpacing(18);
    layout->addLayout(header);
    layout->addWidget(makeHairline());
    layout->addWidget(m_nameStep);
    layout->addWidget(m_codeStep);
    layout->addWidget(makeHairline());
    layout->addWidget(m_bar);

    // Every edit of the name goes to the folder choice, whose changed signal drives refresh, so
    // Next follows both the name and the verdict on the folder.
    connect(m_name, &QLineEdit::textChanged, m_folder.get(), &FolderChoiceModel::setName);
    connect(m_folder.get(), &FolderChoiceModel::changed, this, &AddProfileSheet::refresh);
    connect(m_cancel, &QPushButton::clicked, this, &HubSheet::dismissed);
    connect(m_showCode, &QPushButton::clicked, this, &AddProfileSheet::showCode);
    connect(m_main, &QPushButton::clicked, this, &AddProfileSheet::next);
    connect(Loc::notifier(), &LocNotifier::changed, this, &AddProfileSheet::refresh);
    // Escape stays on Cancel: while it is shown but disabled during the add, HubSheet holds the
    // key; once Cancel is hidden after the add, Escape passes on to the host.
    setKeyButtons(m_main, m_cancel);
    // With the proxy, HubSheet's showEvent focus lands in the name field.
    setFocusProxy(m_name);
    refresh();
    keepWidth(SheetSizes::codeSheetWidth);
}

// m_pairModel exists only after a successful add; deleting a still-null m_waitView does nothing.
AddProfileSheet::~AddProfileSheet()
{
    // The code's view goes before the wait it shows.
    if (m_pairModel)
        m_pairModel->stop();
    delete m_waitView;
}

// Empty until the add has succeeded.
std::optional<QString> AddProfileSheet::addedProfileId() const
{
    return m_added ? std::optional<QString>(m_added->id) : std::nullopt;
}

// Example: the verdict for folder A says ready, then folder B is picked; until B's check returns,
// check->chosen is A and differs from B, so the result is false.
bool AddProfileSheet::canAdd() const
{
    // Until the check of the latest change is back, the last verdict still
    // reads as ready: Next waits for the verdict on the folder shown.
    const std::optional<FolderCheck> check = m_folder->check();
    return m_folder->isReady() && check && check->chosen == m_folder->folder();
}

void AddProfileSheet::next()
{
    // The busy guard keeps a second press from starting a second add; in step 2 the same button is
    // Done and only closes.
    if (m_busy)
        return;
    if (m_added) {
        Q_EMIT dismissed();
        return;
    }
    // With no usable folder, or no verdict on it, the press does nothing.
    const std::optional<QString> folder = m_folder->useFolder();
    if (!folder || !canAdd())
        return;
    m_busy = true;
    m_error.clear();
    // The folder's phones are noted before the add, because step 2's wording and whether the code
    // shows at once depend on them.
    m_hadPhones = m_folder->hasExistingPhones();
    m_existingPhone = m_folder->existingPhoneName();
    refresh();
    // The coroutine's task is not awaited here; the rest of the add, including clearing m_busy,
    // happens inside add once the hub answers.
    add(m_name->text(), *folder);
}

QCoro::Task<> AddProfileSheet::add(QString name, QString folder)
{
    // The sheet may be deleted while the hub works; the QPointer turns null then, and nothing
    // after the await touches members.
    QPointer<AddProfileSheet> self(this);
    QCoro::Task<Expected<Profile, StoreError>> adding = m_hub.addProfile(name, folder);
    const Expected<Profile, StoreError> added = co_await adding;
    if (!self)
        co_return;
    m_busy = false;
    // On failure the sheet stays on step 1 with the folder error in the bar, and Next is usable
    // again since m_busy is already false.
    if (!added.ok()) {
        m_error = added.error().folderText();
        refresh();
        co_return;
    }
    m_added = added.value();
    m_pairModel = std::make_unique<PairWaitModel>(*m_added, m_hub.port());
    // With no phones at the folder, the code shows at once (showCode refreshes itself); otherwise
    // step 2 says no scan is needed and offers Show Code Anyway.
    if (!m_hadPhones)
        showCode();
    else
        refresh();
    // Hiding the name step lets the sheet shrink to the code step's height.
    m_nameStep->hide();
    m_codeStep->show();
    m_main->setFocus();
}

void AddProfileSheet::showCode()
{
    // The code is made at most once, and only after the profile exists.
    if (!m_pairModel || m_waitView)
        return;
    // True only when the folder already had phones, that is when the code came from Show Code
    // Anyway; refresh then drops the no-scan texts and that button.
    m_showCodeAnyway = m_hadPhones;
    m_waitView = new PairWaitView(*m_pairModel, QString());
    m_codeStep->layout()->addWidget(m_waitView);
    m_waitView->show();
    refresh();
}

// Every text is set again on each call, so a change of language is shown by simply calling this
// again.
void AddProfileSheet::refresh()
{
    m_header->setText(Loc::t(QStringLiteral("Add a profile")));
    m_stepLabel->setText(Loc::tf(QStringLiteral("{0} of 2"), step()));
    m_nameTitle->setText(Loc::t(QStringLiteral("Name this profile")));
    m_name->setAccessibleName(Loc::t(QStringLiteral("Name this profile")));
    m_example->setText(Loc::t(QStringLiteral("e.g. Alex")));

    const QString possessive = m_added ? ProfileText::possessive(m_added->name) : QString();
    // Example: a profile added to a folder with phones, code not yet shown, gives true, showing
    // the set-up texts and Show Code Anyway; after showCode, m_showCodeAnyway makes it false.
    const bool noScan = m_added && m_hadPhones && !m_showCodeAnyway;
    m_setUpTitle->setTextOrHide(noScan ? Loc::tf(QStringLiteral("{0} profile is set up"), possessive) : QString());
    // An empty text hides the label: nothing without the no-scan case, the phone's name when one
    // was found, and general wording otherwise.
    m_setUpText->setTextOrHide(
        !noScan          ? QString()
        : m_existingPhone ? Loc::tf(QStringLiteral("{0} was already backing up to this folder, so it carries on "
                                                   "by itself. No need to scan."),
                                    ProfileText::phoneOf(m_added->name, *m_existingPhone))
                          : Loc::t(QStringLiteral("A phone that was already backing up to this folder carries on by "
                                                  "itself. No need to scan.")));
    if (m_waitView)
        m_waitView->setHeading(Loc::tf(QStringLiteral("Scan this to pair with {0} profile"), possessive));

    m_bar->setError(m_error);
    m_cancel->setText(Loc::t(QStringLiteral("Cancel")));
    // The profile is made once Next is pressed: from then on there is nothing
    // to cancel, and the sheet closes only with the profile, which the window
    // then selects.
    m_cancel->setVisible(!m_added);
    m_cancel->setEnabled(!m_busy);
    m_showCode->setText(Loc::t(QStringLiteral("Show Code Anyway")));
    m_showCode->setVisible(noScan);
    m_main->setText(m_busy     ? Loc::t(QStringLiteral("Setting up…"))
                    : m_added  ? Loc::t(QStringLiteral("Done"))
                               : Loc::t(QStringLiteral("Next")));
    // Before the add, Next needs a verdict on the folder shown; after it, Done is always
    // available.
    m_main->setEnabled(!m_busy && (m_added || canAdd()));
    // The name is locked while the add runs and from then on.
    m_name->setEnabled(!m_added && !m_busy);
}
