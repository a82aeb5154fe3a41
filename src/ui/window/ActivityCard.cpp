// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ActivityCard.h"

#include "ActivityHeader.h"
#include "ActivityModel.h"
#include "Aurora.h"
#include "HubLabel.h"
#include "Loc.h"
#include "QuietButton.h"
#include "ActivityCellDelegate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Row height in pixels, used both as the vertical header's section size and in fitTable's height
// sum, so the two must stay equal.
constexpr int rowHeight = 30;

} // namespace

ActivityCard::ActivityCard(std::function<void()> onCopy, std::function<void()> onClear, QWidget* parent)
    : Card(18, parent)
    , m_model(new ActivityModel(this))
    , m_table(new QTableView)
    , m_notice(new HubLabel(12.5, QFont::Normal, Aurora::ember))
    , m_empty(new HubLabel(13, QFont::Normal, Aurora::paperFaint))
    , m_clear(new QuietButton(Loc::t(QStringLiteral("Clear")), {.ghost = true, .color = Aurora::paper}))
{
    auto* title = new HubLabel(15, QFont::DemiBold, Aurora::paper, false);
    title->setText(Loc::t(QStringLiteral("Recent activity")));
    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(title);
    header->addStretch();
    // Copy is built only when an action is given; otherwise m_copy stays null and copyButton()
    // returns null.
    if (onCopy) {
        m_copy = new QuietButton(Loc::t(QStringLiteral("Copy")), {.ghost = true, .color = Aurora::paper});
        header->addWidget(m_copy);
        connect(m_copy, &QPushButton::clicked, this, std::move(onCopy));
    }
    header->addWidget(m_clear);
    connect(m_clear, &QPushButton::clicked, this, std::move(onClear));

    // The custom header and delegate draw titles and cells in the card's look instead of the
    // desktop style.
    m_table->setHorizontalHeader(new ActivityHeader(m_table));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new ActivityCellDelegate(m_table));
    m_table->verticalHeader()->hide();
    // The vertical header is hidden but still sets the height of every row.
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setSectionsClickable(false);
    m_table->setShowGrid(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // The table takes no focus and has no scroll bars; fitTable makes it tall enough for every
    // row, so the card scrolls, not the table.
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setWordWrap(false);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setFont(Aurora::font(12.5));
    m_table->viewport()->setAutoFillBackground(false);

    // The static_cast relies on the Card's own layout being a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->setSpacing(10);
    layout->addLayout(header);
    layout->addWidget(m_notice);
    layout->addWidget(m_table);
    layout->addWidget(m_empty);
    layout->addStretch();
    m_notice->hide();
    // Only a model reset changes the row or column count, so only then is the height and the
    // column sizing redone.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ActivityCard::fitTable);
    // Starts with no lines and read false, so the card first shows the "Checking…" note.
    setContent({}, {}, false, false);
}

void ActivityCard::setContent(const QList<ActivityLine>& lines, const QString& notice, bool showProfile, bool read)
{
    m_model->setLines(lines, showProfile);
    m_notice->setTextOrHide(notice);
    // Before the lines have been read the note says "Checking…"; once read, an empty list gets the
    // lasting note.
    m_empty->setText(Loc::t(read ? QStringLiteral("Nothing yet. Backups show up here as they arrive.")
                                 : QStringLiteral("Checking…")));
    // The note and the table are shown in turn: exactly one of them is visible.
    m_empty->setVisible(lines.isEmpty());
    m_table->setVisible(!lines.isEmpty());
}

QString ActivityCard::emptyText() const
{
    // isVisibleTo(this) looks at the note relative to the card, so the answer holds while the card
    // itself is hidden; it is empty whenever the table shows.
    return m_empty->isVisibleTo(this) ? m_empty->text() : QString();
}

void ActivityCard::fitTable()
{
    QHeaderView* header = m_table->horizontalHeader();
    const int columns = m_model->columnCount();
    // Every column stretches except time and status, which fit their contents; columnOf gives -1
    // only for the profile column, so these two calls always name a real section.
    for (int column = 0; column < columns; ++column)
        header->setSectionResizeMode(column, QHeaderView::Stretch);
    header->setSectionResizeMode(m_model->columnOf(ActivityModel::when), QHeaderView::ResizeToContents);
    header->setSectionResizeMode(m_model->columnOf(ActivityModel::status), QHeaderView::ResizeToContents);
    // With a header 24 tall and 3 rows the table is 24 + 3*30 + 2 = 116 pixels.
    m_table->setFixedHeight(header->sizeHint().height() + m_model->rowCount() * rowHeight + 2);
}
