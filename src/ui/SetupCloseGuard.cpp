// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SetupCloseGuard.h"

#include "HubModel.h"
#include "HubLog.h"
#include "HubTheme.h"
#include "Loc.h"

#include <QMessageBox>
#include <QPushButton>

SetupCloseGuard::SetupCloseGuard(const HubModel& hub, std::function<void()> quit, QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_quit(std::move(quit))
{
}

bool SetupCloseGuard::windowShouldClose(QWidget* window)
{
    // Once the hub reports setup as complete, the guard lets every close through without asking.
    if (m_hub.setupCompleted())
        return true;
    // m_question is a QPointer, so it reads null again after the dialog deletes itself. While the
    // dialog is still up, further close requests are refused without opening a second one.
    if (m_question)
        return false;
    qCInfo(hubLog).noquote() << "[Hub] Setup closed before it was finished: asking";
    auto* question = new QMessageBox(QMessageBox::NoIcon, Loc::t(QStringLiteral("Quit Setup?")),
                                     Loc::t(QStringLiteral("Quit Setup?")), QMessageBox::NoButton, window);
    HubTheme::useDesktopLook(question);
    QPushButton* quitButton = question->addButton(Loc::t(QStringLiteral("Quit")), QMessageBox::AcceptRole);
    question->addButton(Loc::t(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    // Quit is the default button, so pressing Return in the dialog chooses to quit.
    question->setDefaultButton(quitButton);
    question->setWindowModality(Qt::WindowModal);
    // The dialog deletes itself once it closes, which clears m_question and lets a later close
    // request ask again.
    question->setAttribute(Qt::WA_DeleteOnClose);
    // finished fires however the dialog ends. Only a click on the Quit button quits, and any other
    // ending keeps setup open.
    connect(question, &QMessageBox::finished, this, [this, question, quitButton] {
        if (question->clickedButton() == quitButton) {
            qCInfo(hubLog).noquote() << "[Hub] quitting: Setup closed before it was finished";
            m_quit();
        } else {
            qCInfo(hubLog).noquote() << "[Hub] Setup kept open";
        }
    });
    m_question = question;
    // open() returns at once, so this call refuses the close now. A Quit answer ends the Hub later
    // through m_quit.
    question->open();
    return false;
}
