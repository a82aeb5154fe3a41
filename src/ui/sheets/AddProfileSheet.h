// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "FolderChoiceModel.h"
#include "HubSheet.h"
#include "Profile.h"

#include <QCoro/QCoroTask>

#include <memory>

class AccentButton;
class FolderChoiceView;
class HubField;
class HubModel;
class HubLabel;
class PairWaitModel;
class PairWaitView;
class QuietButton;
class SheetBar;

// Adds a profile in two steps: its name and folder, then its pairing code.
// The profile is made on leaving the first step, so only that step can be
// cancelled, and not while the profile is being made. A folder phones already back up to needs no code; it can be
// shown anyway.
class AddProfileSheet : public HubSheet {
    Q_OBJECT
public:
    explicit AddProfileSheet(HubModel& hub, QWidget* parent = nullptr);
    ~AddProfileSheet() override;

    std::optional<QString> addedProfileId() const override;

    int step() const { return m_added ? 2 : 1; }
    FolderChoiceModel& folder() { return *m_folder; }
    HubField* nameField() const { return m_name; }
    AccentButton* mainButton() const { return m_main; }
    QuietButton* cancelButton() const { return m_cancel; }
    QuietButton* showCodeButton() const { return m_showCode; }
    // The code of step 2, once shown.
    PairWaitView* waitView() const { return m_waitView; }
    PairWaitModel* pairModel() const { return m_pairModel.get(); }

private:
    // Step 1's Next may be pressed: the verdict on the folder shown is in
    // and says it can be used.
    bool canAdd() const;
    void next();
    QCoro::Task<> add(QString name, QString folder);
    void showCode();
    void refresh();

    HubModel& m_hub;
    std::unique_ptr<FolderChoiceModel> m_folder;
    bool m_busy = false;
    QString m_error;
    std::optional<Profile> m_added;
    bool m_showCodeAnyway = false;
    std::optional<QString> m_existingPhone;
    bool m_hadPhones = false;
    std::unique_ptr<PairWaitModel> m_pairModel;

    HubLabel* m_header;
    HubLabel* m_stepLabel;
    QWidget* m_nameStep;
    HubLabel* m_nameTitle;
    HubField* m_name;
    HubLabel* m_example;
    FolderChoiceView* m_folderView;
    QWidget* m_codeStep;
    HubLabel* m_setUpTitle;
    HubLabel* m_setUpText;
    PairWaitView* m_waitView = nullptr;
    SheetBar* m_bar;
    QuietButton* m_cancel;
    QuietButton* m_showCode;
    AccentButton* m_main;
};
