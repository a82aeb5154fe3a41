#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class ConfigStore;
class HubModel;
class ProfilesStore;
class ServerController;

// The sheets the hub window shows over its pages, one at a time.
enum class SheetKind { addProfile, addPhone, whosePhone, firstProfile, oneFolderCode };

// What a sheet may read and change.
struct SheetContext {
    HubModel& hub;
    ConfigStore& config;
    ProfilesStore& store;
    ServerController& server;
};

// A sheet asks to be closed with `dismissed`; the window then writes the
// model's flag back and deletes it.
class HubSheet : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The profile the sheet added, for the window to select.
    virtual std::optional<QString> addedProfileId() const { return std::nullopt; }

Q_SIGNALS:
    void dismissed();
};

// The sheet of `kind`; `profileId` names the profile of the add-phone sheet.
HubSheet* makeSheet(SheetKind kind, const SheetContext& context, const std::optional<QString>& profileId,
                    QWidget* parent = nullptr);
