// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

class CheckBadge;
class HubLabel;
class PairCase;
class PairWaitModel;
class QLabel;
class QRCodeView;

// A profile's pairing code with the instructions beside it and the wait's
// status below; once a phone has paired, the confirmation in their place.
// Waits only while on screen: showing starts the model's wait, hiding
// stops it.
class PairWaitView : public QWidget {
    Q_OBJECT
public:
    // `heading` is translated and filled by the caller.
    PairWaitView(PairWaitModel& model, const QString& heading, QWidget* parent = nullptr);

    void setHeading(const QString& heading);
    QRCodeView* code() const { return m_code; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    PairWaitModel& m_model;
    QString m_heading;
    QWidget* m_waiting;
    HubLabel* m_headingLabel;
    QRCodeView* m_code;
    QLabel* m_intro;
    PairCase* m_firstTime;
    PairCase* m_alreadySetUp;
    HubLabel* m_pointCamera;
    HubLabel* m_status;
    QWidget* m_connected;
    CheckBadge* m_badge;
    HubLabel* m_connectedTitle;
    HubLabel* m_connectedText;
};
