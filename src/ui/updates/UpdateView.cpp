// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "UpdateView.h"

#include "AccentButton.h"
#include "Aurora.h"
#include "HubLabel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "QuietButton.h"
#include "Spinner.h"
#include "TopWindow.h"
#include "Updates.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Fixed width of the view; refresh also uses it to work out the wrapped height.
constexpr int kWidth = 380;

// What one phase shows: the headline and whether the spinner runs.
struct Look {
    QString headline;
    bool working = false;
};

Look lookOf(const Updates::Progress& progress)
{
    using Phase = Updates::Phase;
    switch (progress.phase) {
    // Idle looks the same as a running check, with the spinner on.
    case Phase::idle:
    case Phase::checking: return {Loc::t(QStringLiteral("Checking for updates…")), true};
    case Phase::upToDate: return {Loc::t(QStringLiteral("You're up to date"))};
    // tf puts progress.version in place of {0}.
    case Phase::available: return {Loc::tf(QStringLiteral("Version {0} is available"), progress.version)};
    case Phase::waiting:
        return {Loc::tf(QStringLiteral("Version {0} will install when the backup finishes"), progress.version), true};
    case Phase::installing: return {Loc::t(QStringLiteral("Installing update…")), true};
    case Phase::checkFailed: return {Loc::t(QStringLiteral("Couldn't check for updates"))};
    case Phase::installFailed: return {Loc::t(QStringLiteral("Couldn't install the update"))};
    }
    // Reached only for a phase value outside the enum: an empty headline and no spinner.
    return {};
}

} // namespace

UpdateView::UpdateView(Updates& updates, QWidget* parent)
    : QWidget(parent)
    , m_updates(updates)
    , m_spinner(new Spinner)
    , m_headline(new HubLabel(15, QFont::DemiBold, Aurora::paper))
    , m_detail(new HubLabel(13, QFont::Normal, Aurora::paperSoft))
    , m_install(new AccentButton(QString()))
    , m_close(new QuietButton(QString(), {.color = Aurora::paper}))
{
    auto* status = new QHBoxLayout;
    status->setSpacing(10);
    // AlignTop keeps the spinner beside the first line when the headline wraps.
    status->addWidget(m_spinner, 0, Qt::AlignTop);
    status->addWidget(m_headline, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    buttons->addWidget(m_install);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(10);
    layout->addLayout(status);
    layout->addWidget(m_detail);
    // The stretch pushes the buttons to the bottom when the window is taller than its content.
    layout->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setFixedWidth(kWidth);

    connect(m_install, &QPushButton::clicked, this, [this] { m_updates.install(); });
    // Closes the top-level window that holds the view, not only the view.
    connect(m_close, &QPushButton::clicked, this, [this] { window()->close(); });
    // A progress change and a language change both redo the whole view through refresh.
    connect(&updates, &Updates::progressChanged, this, &UpdateView::refresh);
    connect(Loc::notifier(), &LocNotifier::changed, this, &UpdateView::refresh);
    refresh();
}

void UpdateView::checkNow(Updates& updates)
{
    // Only one window per Updates object: an open one is brought forward instead of a second being
    // made. The check is started in both cases, after the window exists, so the window sees its
    // progress.
    if (QWidget* open = windowOf(updates)) {
        open->raise();
        open->activateWindow();
    } else {
        openWindow(updates);
    }
    updates.checkNow();
}

QWidget* UpdateView::openWindow(Updates& updates)
{
    auto* window = new TopWindow(QStringLiteral("Check for Updates"), new UpdateView(updates));
    // Centred at its own size hint before it is shown.
    window->placeCentred(window->sizeHint());
    window->show();
    return window;
}

QWidget* UpdateView::windowOf(const Updates& updates)
{
    // A view counts only if it is bound to this very Updates object, compared by address, and its
    // window is visible; a closed window still waiting to be deleted is skipped.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (const UpdateView* view : top->findChildren<UpdateView*>()) {
            if (&view->m_updates == &updates && top->isVisible())
                return top;
        }
    }
    return nullptr;
}

QString UpdateView::headline() const
{
    return m_headline->text();
}

void UpdateView::refresh()
{
    const Updates::Progress progress = m_updates.progress();
    const Look look = lookOf(progress);
    m_headline->setText(look.headline);
    m_spinner->setVisible(look.working);
    const bool failed = progress.phase == Updates::Phase::checkFailed
        || progress.phase == Updates::Phase::installFailed;
    // The error detail is shown only in the two failed phases; any other phase hides the line.
    m_detail->setTextOrHide(failed ? progress.error : QString());
    m_install->setText(Loc::t(QStringLiteral("Install Update")));
    // Install appears only while a version is available, so it is hidden while the install waits
    // or runs.
    m_install->setVisible(progress.phase == Updates::Phase::available);
    m_close->setText(Loc::t(QStringLiteral("Close")));
    // A headline wrapped over two lines needs the height that goes with the
    // fixed width, also at the window's smallest.
    setMinimumHeight(layout()->hasHeightForWidth() ? layout()->heightForWidth(kWidth) : sizeHint().height());
    // adjustSize runs after the minimum height is set, so the view shrinks or grows to the new
    // content.
    adjustSize();
}
