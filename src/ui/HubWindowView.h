#pragma once

#include <QWidget>

class HubModel;
class Pill;
class QLabel;

// The main window's content: the Hub's name, the service's status word and
// the profiles' headline, kept live from the hub model.
class HubWindowView : public QWidget {
    Q_OBJECT
public:
    explicit HubWindowView(HubModel& hub, QWidget* parent = nullptr);

protected:
    // The firewall is watched while the window is on screen.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    HubModel& m_hub;
    QLabel* m_title;
    Pill* m_status;
    QLabel* m_headline;
};
