#pragma once

#include "Card.h"

class ConfigStore;
class HubModel;
struct SettingsPhone;

// Every paired phone with its backup and detail lines, each with Rename and
// Remove. Follows the model's rows and the profiles as they change.
class PhonesCard : public Card {
    Q_OBJECT
public:
    PhonesCard(HubModel& hub, ConfigStore& config, QWidget* parent = nullptr);

private:
    void rebuild();
    QWidget* phoneRow(const SettingsPhone& entry, const QDateTime& now);

    HubModel& m_hub;
    ConfigStore& m_config;
    QWidget* m_body = nullptr;
};
