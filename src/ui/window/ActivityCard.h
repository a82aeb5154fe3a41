// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ActivityLine.h"
#include "Card.h"

#include <functional>

class ActivityModel;
class HubLabel;
class QPushButton;
class QTableView;

// "Recent activity": the backup runs as a table, with Copy (when given an
// action) and Clear, a warning line above when there is one, and a note in
// place of the table while it is empty.
class ActivityCard : public Card {
    Q_OBJECT
public:
    ActivityCard(std::function<void()> onCopy, std::function<void()> onClear, QWidget* parent = nullptr);

    void setContent(const QList<ActivityLine>& lines, const QString& notice, bool showProfile, bool read);

    ActivityModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* clearButton() const { return m_clear; }
    QString emptyText() const;

private:
    void fitTable();

    ActivityModel* m_model;
    QTableView* m_table;
    HubLabel* m_notice;
    HubLabel* m_empty;
    QPushButton* m_copy = nullptr;
    QPushButton* m_clear;
};
