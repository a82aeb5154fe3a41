#pragma once

#include <QObject>
#include <QString>

// Creates the Hub's windows on demand and keeps at most one of each.
// The windows themselves are not built yet: the show calls log what they
// would open.
class WindowManager : public QObject {
    Q_OBJECT
public:
    static WindowManager& shared();

    void showMain();
    void showSetupWizard();
    bool hasWizardWindow() const { return false; }

    // Lets the next window raised take the focus on Wayland.
    void setActivationToken(const QString& token);
};
