// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

class QPushButton;
struct WindowContext;

// The Home tab before any profile exists: a way into setup, or, when the
// Hub was set up with one folder before profiles existed, a way to make
// that folder the first profile.
class NoProfilesView : public QWidget {
    Q_OBJECT
public:
    explicit NoProfilesView(const WindowContext& context, QWidget* parent = nullptr);
    // "Set Up…", or "Set Up Profiles" with its "Show Pairing QR Code".
    QPushButton* setUpButton() const { return m_setUp; }
    QPushButton* codeButton() const { return m_code; }

private:
    QPushButton* m_setUp;
    QPushButton* m_code = nullptr;
};
