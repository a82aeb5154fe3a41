// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "StartupCard.h"

#include "Aurora.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "Loc.h"
#include "SettingsLabels.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Check boxes carry their label in 14 px semibold, matching the cards' headings.
QCheckBox* box(const QString& text)
{
    auto* made = new QCheckBox(text);
    made->setFont(Aurora::font(14, QFont::DemiBold));
    return made;
}

// A caption indented under its check box's label.
HubLabel* underBox(const QString& text)
{
    HubLabel* label = SettingsLabels::caption(text);
    // 28 px on the left places the caption under the box's text rather than under its indicator.
    label->setContentsMargins(28, 0, 0, 0);
    return label;
}

} // namespace

// Each box writes through the model when toggled, and refresh sets both from the model whenever it
// reports a change.
StartupCard::StartupCard(HubModel& hub, bool isLaptop, QWidget* parent)
    : Card(18, parent)
    , m_hub(hub)
    , m_launchAtLogin(box(Loc::t(QStringLiteral("Start Pelorin Hub automatically"))))
    , m_keepAwake(box(Loc::t(QStringLiteral("Keep this computer awake while it's plugged in"))))
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setSpacing(6);
    column->addWidget(m_launchAtLogin);
    column->addWidget(underBox(Loc::t(QStringLiteral(
        "Recommended. When you log in to this computer, Pelorin Hub starts in the tray so your phone can keep backing "
        "up. Closing this window doesn't stop Pelorin Hub. To quit click its tray icon and choose Quit Pelorin Hub."))));
    column->addSpacing(10);
    column->addWidget(m_keepAwake);
    column->addWidget(underBox(
        isLaptop ? Loc::t(QStringLiteral(
                       "So phones can back up overnight, even with the lid closed. The screen still turns off as usual."))
                 : Loc::t(QStringLiteral("So phones can back up overnight. The screen still turns off as usual."))));

    // toggled also fires on programmatic changes; refresh blocks these signals so it never writes
    // back.
    connect(m_launchAtLogin, &QCheckBox::toggled, this, &StartupCard::launchAtLoginToggled);
    connect(m_keepAwake, &QCheckBox::toggled, this, &StartupCard::keepAwakeToggled);
    connect(&m_hub, &HubModel::changed, this, &StartupCard::refresh);
    refresh();
}

void StartupCard::launchAtLoginToggled(bool enabled)
{
    // setLaunchAtLogin returns false when the change is refused; refresh then puts the box back to
    // the stored value.
    if (!m_hub.setLaunchAtLogin(enabled))
        refresh();
}

void StartupCard::keepAwakeToggled(bool enabled)
{
    // The result is not checked here; the box follows the model at the next changed signal.
    m_hub.setKeepAwake(enabled);
}

void StartupCard::refresh()
{
    // Without the blockers setChecked would emit toggled and write the values just read back to
    // the model.
    const QSignalBlocker launchBlocker(m_launchAtLogin);
    const QSignalBlocker awakeBlocker(m_keepAwake);
    m_launchAtLogin->setChecked(m_hub.launchAtLogin());
    m_keepAwake->setChecked(m_hub.keepAwake());
}
