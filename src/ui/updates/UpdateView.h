// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

class AccentButton;
class HubLabel;
class QuietButton;
class Spinner;
class Updates;

// The small window of "Check for Updates…": the check under way, up to
// date, a newer version with its Install button, the install waiting for a
// quiet moment or under way, or what went wrong. Follows the update control
// and the language as they change.
class UpdateView : public QWidget {
    Q_OBJECT
public:
    explicit UpdateView(Updates& updates, QWidget* parent = nullptr);

    // A new window that shows it, titled "Check for Updates", deleted when
    // closed.
    static QWidget* openWindow(Updates& updates);
    // "Check for Updates…", wherever it is picked (the tray, Settings): the
    // window that shows `updates` (one at a time) comes forward, and the
    // control checks now.
    static void checkNow(Updates& updates);
    // The window that shows `updates` while it is open, else null.
    static QWidget* windowOf(const Updates& updates);

    AccentButton* installButton() const { return m_install; }
    QuietButton* closeButton() const { return m_close; }
    // The headline shown now.
    QString headline() const;

private:
    void refresh();

    Updates& m_updates;
    Spinner* m_spinner;
    HubLabel* m_headline;
    HubLabel* m_detail;
    AccentButton* m_install;
    QuietButton* m_close;
};
