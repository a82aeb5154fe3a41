// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ProblemItem.h"

#include <QWidget>

#include <functional>

class QPushButton;

// One problem of a profile, unfolded: an ember marker, the title with when
// it started, what it means, and its button when it has one.
class ProblemBlock : public QWidget {
    Q_OBJECT
public:
    ProblemBlock(const ProblemItem& item, std::function<void()> act, QWidget* parent = nullptr);
    // The problem's button, or null.
    QPushButton* actionButton() const { return m_action; }

private:
    QPushButton* m_action = nullptr;
};
