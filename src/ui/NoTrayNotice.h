// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

#include <functional>

class HubModel;
class LinkButton;
class QLabel;

// Tells the user, at the top of the main window, that this desktop shows no
// tray icon, how to come back and how to quit; shown while the hub model
// says the icon is missing.
class NoTrayNotice : public QWidget {
    Q_OBJECT
public:
    // `quit` runs the Hub's normal quit.
    NoTrayNotice(HubModel& hub, std::function<void()> quit, QWidget* parent = nullptr);

private:
    void retranslate();

    QLabel* m_text;
    LinkButton* m_quit;
};
