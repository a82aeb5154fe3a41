// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

class QToolButton;

// A section that folds: a title with an arrow, and the content below it
// while open. Starts folded.
class SetupDisclosure : public QWidget {
    Q_OBJECT
public:
    explicit SetupDisclosure(QWidget* content, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    bool isOpen() const;
    void setOpen(bool open);
    QToolButton* header() const { return m_header; }

private:
    QToolButton* m_header;
    QWidget* m_content;
    bool m_open = false;
};
