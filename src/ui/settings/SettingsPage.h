#pragma once

#include <QWidget>

class ConfigStore;
class HubModel;
class ServerController;
class Updates;

// The hub window's Settings tab.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        HubModel& hub;
        ConfigStore& config;
        ServerController& server;
        Updates& updates;
        // Chooses the keep-awake caption.
        bool isLaptop = false;
    };

    explicit SettingsPage(Setup setup, QWidget* parent = nullptr);
};
