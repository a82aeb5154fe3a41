// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ProfileRowState.h"

#include <QString>
#include <QWidget>

class ActivityCard;
class Avatar;
class ClearScrollArea;
class HubLabel;
class LocalNetworkNoteView;
class PillButton;
class Pill;
class QMenu;
class QPushButton;
class QVBoxLayout;
struct WindowContext;

// One profile's page: its state and problems, the local network note, its
// space, folder and phones, and its activity.
class ProfilePage : public QWidget {
    Q_OBJECT
public:
    ProfilePage(const WindowContext& context, const QString& profileId, QWidget* parent = nullptr);

    QString profileId() const { return m_id; }
    bool showsProblems() const { return m_showProblems; }
    PillButton* problemPill() const { return m_problemPill; }
    QWidget* problems() const { return m_problems; }
    QPushButton* codeButton() const { return m_code; }
    QPushButton* folderCard() const { return m_folderCard; }
    QMenu* moreMenu() const { return m_more; }
    ActivityCard* activity() const { return m_activity; }
    LocalNetworkNoteView* localNetworkNote() const { return m_localNote; }

private:
    void followProfile();
    void followRow();
    void followNote();
    void buildProblems();

    // This is a reference, so the context must outlive the page.
    const WindowContext& m_context;
    // The page is built for one profile id and never switches to another.
    QString m_id;
    // The raw folder path, used when opening the folder. m_folderText shows a copy with break
    // points added.
    QString m_folder;
    // Whether the problem list is open. The pill toggles it, and buildProblems forces it to false
    // when there are no problems.
    bool m_showProblems = false;
    // The row last drawn. followRow compares against it to skip identical updates and to tell
    // whether the problems changed.
    ProfileRowState m_row;
    Avatar* m_avatar;
    HubLabel* m_name;
    PillButton* m_problemPill;
    Pill* m_state;
    HubLabel* m_line;
    QPushButton* m_code;
    // The page owns the menu as its parent, and the "More" button pops it up.
    QMenu* m_more;
    QWidget* m_problems;
    // The layout of m_problems, emptied and refilled by buildProblems.
    QVBoxLayout* m_problemsLayout;
    LocalNetworkNoteView* m_localNote;
    HubLabel* m_bytes;
    HubLabel* m_free;
    HubLabel* m_folderText;
    QPushButton* m_folderCard;
    HubLabel* m_phonesHeading;
    HubLabel* m_phoneList;
    ClearScrollArea* m_phoneScroll;
    // The activity card for this profile only; its clear callback passes this page's id.
    ActivityCard* m_activity;
};
