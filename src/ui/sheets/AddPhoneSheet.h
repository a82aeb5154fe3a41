// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "HubSheet.h"
#include "Profile.h"

#include <memory>

class AccentButton;
class PairWaitModel;
class PairWaitView;
class QuietButton;
class SheetBar;

// One profile's pairing code until a phone connects, then the confirmation.
// The wait for the phone lives as long as the sheet and runs only while the
// code is on screen.
class AddPhoneSheet : public HubSheet {
    Q_OBJECT
public:
    // `mainPort` is the port the code announces: the configured one.
    AddPhoneSheet(const Profile& profile, int mainPort, QWidget* parent = nullptr);
    ~AddPhoneSheet() override;

    PairWaitModel& model() const { return *m_model; }
    PairWaitView* waitView() const { return m_view; }
    AccentButton* doneButton() const { return m_done; }
    QuietButton* closeButton() const { return m_close; }

private:
    void refresh();

    std::unique_ptr<PairWaitModel> m_model;
    PairWaitView* m_view;
    SheetBar* m_bar;
    AccentButton* m_done;
    QuietButton* m_close;
};
