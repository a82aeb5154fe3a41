// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// One of the Hub's two windows: dark, titled with a translated text that
// follows the language, deleted when closed. A close guard, when set, may
// refuse a close the user asked for.
class TopWindow : public QWidget {
    Q_OBJECT
public:
    using CloseGuard = std::function<bool(TopWindow*)>;

    // `titleText` is the English title; the window shows its translation.
    TopWindow(const QString& titleText, QWidget* body);

    void setCloseGuard(CloseGuard guard) { m_guard = std::move(guard); }
    // Puts `banner` above the body.
    void addBanner(QWidget* banner);
    // Closes the window without asking its guard.
    void closeUnguarded();
    // Sets the size and centres the window on its screen.
    void placeCentred(const QSize& size);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retitle();

    QString m_titleText;
    QVBoxLayout* m_layout;
    CloseGuard m_guard;
    bool m_unguarded = false;
};
