// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "HubSheet.h"

class HubLabel;
class QRCodeView;
class QuietButton;

// The pairing code of the main library, for a configuration from before
// profiles existed: the configured port and access key.
class OneFolderCodeSheet : public HubSheet {
    Q_OBJECT
public:
    explicit OneFolderCodeSheet(const HubModel& hub, QWidget* parent = nullptr);

    QRCodeView* code() const { return m_code; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    const HubModel& m_hub;
    HubLabel* m_title;
    QRCodeView* m_code;
    HubLabel* m_text;
    QuietButton* m_close;
};
