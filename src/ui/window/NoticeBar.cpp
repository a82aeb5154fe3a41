// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "NoticeBar.h"

#include "HubModel.h"
#include "NoticeRow.h"

#include <QVBoxLayout>

NoticeBar::NoticeBar(HubModel& hub, QWidget* parent)
    : QWidget(parent)
    , m_hub(hub)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_hub, &HubModel::noticeChanged, this, &NoticeBar::follow);
    // follow() runs once here, so a notice the model already holds shows at once.
    follow();
}

void NoticeBar::follow()
{
    // The close button of the row may be what got here: it goes later.
    if (m_row) {
        m_row->hide();
        m_row->deleteLater();
        m_row = nullptr;
    }
    const std::optional<Notice> notice = m_hub.notice();
    // The bar stays hidden for as long as the model has no notice.
    setVisible(notice.has_value());
    if (!notice)
        return;
    // The row's close action clears the model's notice; the noticeChanged that follows runs
    // follow() again and removes the row.
    m_row = new NoticeRow(notice->text, notice->warning, [this] { m_hub.setNotice(std::nullopt); }, this);
    layout()->addWidget(m_row);
    place();
    raise();
}

void NoticeBar::place()
{
    QWidget* over = parentWidget();
    if (!over || !m_row)
        return;
    // The width is the parent's less 24 px on each side, at most 720: a 600 px parent gives 552
    // and a 1000 px parent gives 720.
    const int width = std::min(over->width() - 48, 720);
    // heightForWidth gives the wrapped height when the row supports it; otherwise the height of
    // its size hint is used.
    const int height = m_row->heightForWidth(width) > 0 ? m_row->heightForWidth(width) : m_row->sizeHint().height();
    // The bar is centred horizontally, 16 px above the parent's bottom edge.
    setGeometry((over->width() - width) / 2, over->height() - height - 16, width, height);
}
