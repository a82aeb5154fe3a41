#pragma once

#include "HubModel.h"
#include "ProfilesStore.h"

#include <QObject>
#include <QString>

// Owns the profiles store and the hub model, and creates the Hub's windows on
// demand, keeping at most one of each. The windows themselves are not built yet: the show calls
// log what they would open.
class WindowManager : public QObject {
    Q_OBJECT
public:
    // Created on first use, after the application object, with the shared
    // configuration and service supervisor; deleted with the application.
    static WindowManager& shared();

    ProfilesStore& profiles() { return m_profiles; }
    HubModel& hub() { return m_hub; }

    void showMain();
    void showSetupWizard();
    bool hasWizardWindow() const { return false; }

    // Lets the next window raised take the focus on Wayland.
    void setActivationToken(const QString& token);

private:
    explicit WindowManager(QObject* parent);

    ProfilesStore m_profiles;
    HubModel m_hub;
};
