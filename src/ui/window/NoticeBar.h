// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

class HubModel;
class NoticeRow;

// The message bar along the bottom of the hub window: the model's notice
// while there is one, laid over the pages.
class NoticeBar : public QWidget {
    Q_OBJECT
public:
    explicit NoticeBar(HubModel& hub, QWidget* parent = nullptr);
    NoticeRow* row() const { return m_row; }
    // Places the bar along the bottom of its parent.
    void place();

private:
    void follow();

    HubModel& m_hub;
    NoticeRow* m_row = nullptr;
};
