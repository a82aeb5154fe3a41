// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "FolderChoiceModel.h"

#include <QWidget>

class HubLabel;
class PathField;
class QuietButton;

// Where a new profile's photos go: the folder choice model's title, the
// chosen folder with "Change…" (a folder panel), what was found in the
// folder, the question about an older backup inside it, the note and the
// problem. Shows the model's derived texts and passes the user's answers
// back; refreshes on every change of the model or the language.
class FolderChoiceView : public QWidget {
    Q_OBJECT
public:
    explicit FolderChoiceView(FolderChoiceModel& model, QWidget* parent = nullptr);

    // What the model needs from the desktop: a directory-mode folder panel
    // over `window` and the status wording for phone names and days.
    static FolderChoiceModel::Services services(QWidget* window);

private:
    void refresh();
    void answer(bool keepUsing);

    FolderChoiceModel& m_model;
    HubLabel* m_title;
    HubLabel* m_folderLabel;
    PathField* m_path;
    QuietButton* m_change;
    HubLabel* m_foundTitle;
    HubLabel* m_infoPhones;
    HubLabel* m_infoCount;
    QWidget* m_question;
    HubLabel* m_questionText;
    HubLabel* m_questionInfo;
    QuietButton* m_keepUsing;
    QuietButton* m_startNew;
    HubLabel* m_note;
    HubLabel* m_problem;
};
