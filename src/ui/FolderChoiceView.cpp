// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FolderChoiceView.h"

#include "Aurora.h"
#include "HubFormat.h"
#include "HubLabel.h"
#include "HubTheme.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "PathField.h"
#include "ProfileText.h"
#include "QuietButton.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimeZone>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

namespace {

// The desktop's own folder chooser where the platform theme offers one (the
// desktop portal's, KDE's, GTK's); Qt's dialog in the desktop's look
// otherwise.
QCoro::Task<std::optional<QString>> askForFolder(QPointer<QWidget> window, FolderChoiceModel::PanelRequest request)
{
    // The panel is parented to `window` while that window exists; the QPointer turns null if the
    // window, and the panel with it, is destroyed while the coroutine waits.
    QPointer<QFileDialog> panel = new QFileDialog(window, request.message, request.startFolder);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setLabelText(QFileDialog::LookIn, request.message);
    HubTheme::useDesktopLook(panel);
    // open() shows the panel modal to its window and returns at once; the coroutine then waits for
    // finished while the event loop keeps running.
    panel->open();
    const int result = co_await qCoro(panel.data(), &QDialog::finished);
    // The panel was destroyed during the wait, so there is nothing to read and no folder is
    // returned.
    if (!panel)
        co_return std::nullopt;
    const QStringList chosen = panel->selectedFiles();
    // The selection is read before deleteLater, and the deletion only happens once control is back
    // in the event loop.
    panel->deleteLater();
    // Cancel, or an accept with nothing selected, gives no folder; otherwise only the first
    // selected path counts.
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.constFirst();
}

} // namespace

// Every child is made without a parent; the layouts below reparent them to this widget, which then
// owns them.
FolderChoiceView::FolderChoiceView(FolderChoiceModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_title(new HubLabel(17, QFont::DemiBold, Aurora::paper))
    , m_folderLabel(new HubLabel(13, QFont::DemiBold, Aurora::paperSoft, false))
    , m_path(new PathField(QString(), QString()))
    , m_change(new QuietButton(QString(), {.color = Aurora::paper}))
    , m_foundTitle(new HubLabel(14, QFont::DemiBold, Aurora::mint))
    , m_infoPhones(new HubLabel(13, QFont::Normal, Aurora::paperSoft))
    , m_infoCount(new HubLabel(13, QFont::Normal, Aurora::paperSoft))
    , m_question(new QWidget)
    , m_questionText(new HubLabel(14, QFont::DemiBold, Aurora::paper))
    , m_questionInfo(new HubLabel(13, QFont::Normal, Aurora::paperSoft))
    , m_keepUsing(new QuietButton(QString(), {.color = Aurora::paper}))
    , m_startNew(new QuietButton(QString(), {.color = Aurora::paper}))
    , m_note(new HubLabel(13, QFont::Normal, Aurora::paperFaint))
    , m_problem(new HubLabel(13, QFont::Normal, Aurora::ember))
{
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(10);
    folderRow->addWidget(m_folderLabel);
    folderRow->addWidget(m_path, 1);
    folderRow->addWidget(m_change);

    auto* answers = new QHBoxLayout;
    answers->setSpacing(10);
    answers->addWidget(m_keepUsing);
    answers->addWidget(m_startNew);
    answers->addStretch();
    // The question block is its own widget, so refresh can show or hide the text, the info and
    // both answers with one call.
    auto* question = new QVBoxLayout(m_question);
    question->setContentsMargins(0, 6, 0, 0);
    question->setSpacing(6);
    question->addWidget(m_questionText);
    question->addWidget(m_questionInfo);
    question->addLayout(answers);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addLayout(folderRow);
    layout->addWidget(m_foundTitle);
    layout->addWidget(m_infoPhones);
    layout->addWidget(m_infoCount);
    layout->addWidget(m_question);
    layout->addWidget(m_note);
    layout->addWidget(m_problem);

    // Change only asks the model; the model opens the panel through its services and reports the
    // outcome through changed.
    connect(m_change, &QPushButton::clicked, this, [this] { m_model.choose(); });
    connect(m_keepUsing, &QPushButton::clicked, this, [this] { answer(true); });
    connect(m_startNew, &QPushButton::clicked, this, [this] { answer(false); });
    connect(&m_model, &FolderChoiceModel::changed, this, &FolderChoiceView::refresh);
    connect(Loc::notifier(), &LocNotifier::changed, this, &FolderChoiceView::refresh);
    // Fills every text once at construction; after that the texts only change through the two
    // signals above.
    refresh();
}

FolderChoiceModel::Services FolderChoiceView::services(QWidget* window)
{
    FolderChoiceModel::Services services;
    // The window is held weakly: if it is gone when the model asks, askForFolder gets a null
    // parent rather than a dangling one.
    services.panel = [window = QPointer<QWidget>(window)](FolderChoiceModel::PanelRequest request) {
        return askForFolder(window, std::move(request));
    };
    services.wording.who = [](const QStringList& names) { return HubFormat::who(names); };
    services.wording.day = [](const QDateTime& date) {
        // Now is read at each call, so a day is worded against the current clock in the system
        // time zone.
        return HubFormat::day(date, QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone());
    };
    return services;
}

void FolderChoiceView::answer(bool keepUsing)
{
    // Without a check there is nothing to answer; a missing folder for the chosen answer also
    // leaves the model untouched.
    const std::optional<FolderCheck> check = m_model.check();
    if (!check)
        return;
    // Yes picks the backup found inside the folder, and No picks the new folder the check
    // proposes.
    const std::optional<QString> folder = keepUsing ? check->insideBackup : check->newFolderIfNo;
    if (folder)
        m_model.pick(*folder);
}

void FolderChoiceView::refresh()
{
    m_title->setText(m_model.title());
    m_folderLabel->setText(Loc::t(QStringLiteral("Folder")));
    m_path->setPath(m_model.folder());
    m_path->setAccessibleName(Loc::t(QStringLiteral("Folder")));
    m_change->setText(Loc::t(QStringLiteral("Change…")));

    const std::optional<FolderCheck> check = m_model.check();
    // No check counts as a problem, so neither the found lines nor the question show.
    const FolderKind kind = check ? check->kind : FolderKind::problem;

    const bool found = check && kind == FolderKind::isBackup;
    m_foundTitle->setTextOrHide(found ? m_model.foundTitle() : QString());
    m_infoPhones->setTextOrHide(found ? m_model.infoPhones() : QString());
    m_infoCount->setTextOrHide(found ? m_model.infoCount() : QString());

    const bool asking = check && kind == FolderKind::backupInside;
    m_question->setVisible(asking);
    if (asking) {
        m_questionText->setText(m_model.olderBackupQuestion());
        QStringList info;
        // Empty parts are skipped so the separator never dangles: phones "A" with an empty count
        // gives "A"; two parts give "A · B".
        for (const QString& part : {m_model.infoPhones(), m_model.infoCount()}) {
            if (!part.isEmpty())
                info << part;
        }
        m_questionInfo->setTextOrHide(info.join(QStringLiteral(" · ")));
    }
    // The answer texts are set even while the question is hidden, so a language change reaches
    // them before it next shows.
    m_keepUsing->setText(Loc::t(QStringLiteral("Yes, keep using it")));
    m_startNew->setText(Loc::t(QStringLiteral("No, start new")));

    const std::optional<SpaceAdvice::Result> space = m_model.space();
    // The note turns ember only when the space is known and not usable; an unknown space keeps the
    // faint colour.
    m_note->setColor(space && !space->usable ? Aurora::ember : Aurora::paperFaint);
    m_note->setTextOrHide(m_model.noteText());
    // A missing problem becomes an empty text, which hides the label.
    m_problem->setTextOrHide(m_model.problemText().value_or(QString()));
}
