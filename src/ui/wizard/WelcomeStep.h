// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

class HubLabel;

// The first step: the word mark, the picture of phone, Wi-Fi and computer,
// and what the Hub does.
class WelcomeStep : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeStep(QWidget* parent = nullptr);

private:
    void retranslate();

    HubLabel* m_title;
    HubLabel* m_text;
    HubLabel* m_time;
};
