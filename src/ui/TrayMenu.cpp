// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "TrayMenu.h"

#include "HubModel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "ServiceLook.h"
#include "TrayIconArt.h"
#include "Updates.h"

#include <QMenu>

namespace {

// About a menu's usual width. Counted in characters, not measured: measuring
// would load the fonts into an idle Hub whose menu a panel may draw itself.
constexpr int captionLineLength = 38;

// `text` broken between words into lines of at most `length` characters
// (a longer word stands on a line of its own).
QStringList wrapped(const QString& text, int length)
{
    QStringList lines;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && lines.last().size() + 1 + word.size() <= length)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    return lines;
}

} // namespace

TrayMenu::TrayMenu(HubModel& hub, Updates& updates, TrayCommands::Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_updates(updates)
    , m_commands(hub, updates, std::move(hooks))
    , m_menu(std::make_unique<QMenu>())
{
    for (auto signal : {&HubModel::serviceStateChanged, &HubModel::storageChanged, &HubModel::peopleChanged,
                        &HubModel::launchAtLoginChanged, &HubModel::keepAwakeChanged})
        connect(&hub, signal, this, &TrayMenu::refresh);
    connect(&updates, &Updates::canCheckChanged, this, &TrayMenu::refresh);
    connect(Loc::notifier(), &LocNotifier::changed, this, &TrayMenu::refresh);
    m_content = TrayMenuContent::read(m_hub, m_updates);
    build();
}

TrayMenu::~TrayMenu() = default;

QString TrayMenu::headline() const
{
    return ServiceLook::of(m_content.state).headline;
}

bool TrayMenu::paused() const
{
    return m_content.state == ServerState::Kind::stopped || m_content.state == ServerState::Kind::failed;
}

void TrayMenu::refresh()
{
    // Later, from the event loop: a change may come from one of the menu's
    // own items while it is being triggered.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &TrayMenu::refreshNow, Qt::QueuedConnection);
}

void TrayMenu::refreshNow()
{
    m_refreshPending = false;
    TrayMenuContent content = TrayMenuContent::read(m_hub, m_updates);
    if (content == m_content)
        return;
    m_content = std::move(content);
    build();
}

void TrayMenu::addProfileCommand(const QString& title, bool enabled,
                                 const std::function<void(std::optional<QString>)>& run)
{
    if (m_content.profiles.size() < 2) {
        QAction* action = m_menu->addAction(title, this, [run] { run(std::nullopt); });
        action->setEnabled(enabled);
        return;
    }
    // The submenu is a child of the menu: clear() leaves it, build() ends it.
    QMenu* names = m_menu->addMenu(title);
    names->setEnabled(enabled);
    for (const TrayMenuContent::Entry& profile : m_content.profiles)
        names->addAction(profile.name, this, [run, id = profile.id] { run(id); });
}

void TrayMenu::build()
{
    ++m_builds;
    m_menu->clear();
    for (QMenu* names : m_menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        names->deleteLater();

    const ServiceLook look = ServiceLook::of(m_content.state);
    m_menu->addAction(TrayIconArt::dot(look.dot), look.headline)->setEnabled(false);
    if (m_content.storageFull) {
        m_menu->addAction(TrayIconArt::warning(QColor(0xFF, 0x45, 0x3A), true), Loc::t(QStringLiteral("Drive full")))
            ->setEnabled(false);
    } else if (m_content.storageLow) {
        m_menu->addAction(TrayIconArt::warning(QColor(0xFF, 0x9F, 0x0A), false),
                          Loc::t(QStringLiteral("Drive almost full")))
            ->setEnabled(false);
    }

    m_menu->addSeparator();
    m_menu->addAction(Loc::t(QStringLiteral("Open Pelorin Hub")), this, [this] { m_commands.showMain(); });

    m_menu->addSeparator();
    const bool running = m_content.state == ServerState::Kind::running;
    addProfileCommand(Loc::t(QStringLiteral("Show Pairing QR Code")), true,
                      [this](const std::optional<QString>& id) { m_commands.showPairingCode(id); });
    addProfileCommand(Loc::t(QStringLiteral("Open Library")), running,
                      [this](const std::optional<QString>& id) { m_commands.openLibrary(id); });
    addProfileCommand(Loc::t(QStringLiteral("Open folder")), true,
                      [this](const std::optional<QString>& id) { m_commands.openFolder(id); });

    m_menu->addSeparator();
    const bool up = m_content.state == ServerState::Kind::starting || running;
    m_menu->addAction(Loc::t(up ? QStringLiteral("Stop Backup Service") : QStringLiteral("Start Backup Service")), this,
                      [this] { m_commands.startOrStop(); });

    m_menu->addSeparator();
    QAction* autostart = m_menu->addAction(Loc::t(QStringLiteral("Start automatically")));
    autostart->setCheckable(true);
    autostart->setChecked(m_content.launchAtLogin);
    connect(autostart, &QAction::triggered, this, [this, autostart](bool checked) {
        // A refused change leaves the setting, and so the check mark, as it was.
        if (!m_commands.setLaunchAtLogin(checked))
            autostart->setChecked(m_hub.launchAtLogin());
    });
    QAction* awake = m_menu->addAction(Loc::t(QStringLiteral("Keep Awake When Plugged In")));
    awake->setCheckable(true);
    awake->setChecked(m_content.keepAwake);
    connect(awake, &QAction::triggered, this, [this](bool checked) { m_commands.setKeepAwake(checked); });
    // The caption under the check item, on lines of a menu's usual width.
    const QString caption = Loc::t(QStringLiteral("So phones can back up overnight. The screen still turns off as usual."));
    for (const QString& line : wrapped(caption, captionLineLength))
        m_menu->addAction(line)->setEnabled(false);

    m_menu->addSeparator();
    m_menu->addAction(Loc::t(QStringLiteral("Check for Updates…")), this, [this] { m_commands.checkForUpdates(); })
        ->setEnabled(m_content.canCheckUpdates);

    m_menu->addSeparator();
    m_menu->addAction(Loc::t(QStringLiteral("Quit Pelorin Hub")), this, [this] { m_commands.quit(); });
    Q_EMIT rebuilt();
}
