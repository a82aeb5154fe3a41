// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ClearScrollArea.h"

#include <QWidget>

class AdvancedSection;
class HubLabel;
class HubModel;
class LanguageCard;
class PhonesCard;
class ProfilesCard;
class StartupCard;
class Updates;
class UpdatesCard;

// The hub window's Settings tab: a scrolling column of the profiles, the
// phones, startup, language, updates and advanced cards over the version
// line. Every switch reads and writes the configuration through the model, or
// the update control.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        HubModel& hub;
        Updates& updates;
        // Chooses the keep-awake caption.
        bool isLaptop = false;
    };

    explicit SettingsPage(Setup setup, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scroll; }
    ProfilesCard* profilesCard() const { return m_profiles; }
    PhonesCard* phonesCard() const { return m_phones; }
    StartupCard* startupCard() const { return m_startup; }
    LanguageCard* languageCard() const { return m_language; }
    UpdatesCard* updatesCard() const { return m_updatesCard; }
    AdvancedSection* advanced() const { return m_advanced; }
    HubLabel* versionLine() const { return m_version; }

protected:
    // Reads the update switches again, and after a language switch scrolls
    // back to the language card.
    void showEvent(QShowEvent* event) override;

private:
    // Scrolls so that the language card is centred, as far as the column
    // allows.
    void centreLanguageCard();

    Updates& m_updates;
    ClearScrollArea* m_scroll;
    ProfilesCard* m_profiles;
    PhonesCard* m_phones;
    StartupCard* m_startup;
    LanguageCard* m_language;
    UpdatesCard* m_updatesCard;
    AdvancedSection* m_advanced;
    HubLabel* m_version;
};
