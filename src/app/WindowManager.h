#pragma once

#include "ProfilesStore.h"

#include <QObject>
#include <QString>

// Owns the profiles store and creates the Hub's windows on demand, keeping at
// most one of each. The windows themselves are not built yet: the show calls
// log what they would open.
class WindowManager : public QObject {
    Q_OBJECT
public:
    // Created on first use, with the shared configuration; the profiles
    // store restarts the shared backup service after a change of libraries.
    static WindowManager& shared();

    ProfilesStore& profiles() { return m_profiles; }

    void showMain();
    void showSetupWizard();
    bool hasWizardWindow() const { return false; }

    // Lets the next window raised take the focus on Wayland.
    void setActivationToken(const QString& token);

private:
    WindowManager();

    ProfilesStore m_profiles;
};
