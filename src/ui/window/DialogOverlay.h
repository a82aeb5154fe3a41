// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ModalLayer.h"

#include <QUuid>

class HubField;
class HubModel;
class QPushButton;

// The model's confirmation or text prompt as a box over the dimmed window.
// A confirmation goes before a prompt; Return accepts, Escape cancels.
class DialogOverlay : public ModalLayer {
    Q_OBJECT
public:
    explicit DialogOverlay(HubModel& hub, QWidget* parent);

    // The parts of the box shown now; null while nothing is shown.
    HubField* field() const { return m_field; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString title() const { return m_title; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void follow();
    void build(const QString& title, const QString& message, const QString& button, bool withField,
               const QString& initial, int maxLength);
    void accept();
    void cancel();

    HubModel& m_hub;
    // The request shown now, none while hidden.
    QUuid m_shown;
    QString m_title;
    HubField* m_field = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_cancel = nullptr;
};
