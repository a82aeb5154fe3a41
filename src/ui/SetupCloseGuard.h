// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class HubModel;
class QMessageBox;
class QWidget;

// Asks before an unfinished setup wizard closes: "Quit Setup?" over the
// wizard, where Quit ends the Hub and Cancel keeps the wizard open.
class SetupCloseGuard : public QObject {
    Q_OBJECT
public:
    // `quit` runs the Hub's normal quit.
    SetupCloseGuard(const HubModel& hub, std::function<void()> quit, QObject* parent = nullptr);

    // True when setup is complete. Otherwise shows the question over `window`
    // (once, however often the user asks to close) and refuses for now.
    bool windowShouldClose(QWidget* window);

private:
    const HubModel& m_hub;
    std::function<void()> m_quit;
    QPointer<QMessageBox> m_question;
};
