// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "HubSheet.h"

#include <QList>

class AddPhoneSheet;
class HubLabel;
class ProfilePickButton;
class QuietButton;
class QVBoxLayout;

// Asks which profile a new phone belongs to, then shows that profile's
// pairing code in place of the list; closing the code closes the sheet.
class WhosePhoneSheet : public HubSheet {
    Q_OBJECT
public:
    explicit WhosePhoneSheet(const HubModel& hub, QWidget* parent = nullptr);

    // One button per profile, in the list's order.
    QList<ProfilePickButton*> profileButtons() const { return m_buttons; }
    QuietButton* cancelButton() const { return m_cancel; }
    // The code of the picked profile, once picked.
    AddPhoneSheet* codeSheet() const { return m_code; }

private:
    void pick(const QString& id);
    void refresh();

    const HubModel& m_hub;
    QWidget* m_list;
    HubLabel* m_title;
    HubLabel* m_text;
    QList<ProfilePickButton*> m_buttons;
    QuietButton* m_cancel;
    AddPhoneSheet* m_code = nullptr;
};
