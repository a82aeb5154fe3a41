// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PathField.h"

#include "Aurora.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace {

constexpr int fieldHeight = 40;
constexpr int sidePadding = 12;

} // namespace

PathField::PathField(const QString& path, const QString& label, QWidget* parent)
    : QFrame(parent)
    , m_scroll(new QScrollArea(this))
    , m_text(new QLabel)
{
    // The field's height is fixed at 40 px; the label below is 2 px shorter to fit inside the 1 px
    // margins.
    setFixedHeight(fieldHeight);
    setAccessibleName(label);

    m_text->setFont(Aurora::monospaceFont(13));
    // The path can be selected with the mouse or the keyboard for copying, but it cannot be
    // edited.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Plain text makes sure that characters in a path are never read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(false);
    m_text->setContentsMargins(sidePadding, 0, sidePadding, 0);
    // 40 − 2 = 38, the height left between the 1 px layout margins at top and bottom.
    m_text->setFixedHeight(fieldHeight - 2);
    QPalette textColor = m_text->palette();
    textColor.setColor(QPalette::WindowText, Aurora::paper);
    m_text->setPalette(textColor);

    m_scroll->setFrameShape(QFrame::NoFrame);
    // The path is the one stop of the field.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Both scroll bars are hidden; the view moves only through scrollToEnd.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without resizing, the label keeps its natural width. A path wider than the viewport
    // therefore gives the horizontal bar a range to scroll through.
    m_scroll->setWidgetResizable(false);
    m_scroll->setWidget(m_text);
    // The scroll area fills its widget's background; the box shows through.
    m_text->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);

    auto* layout = new QHBoxLayout(this);
    // The 1 px margin keeps the scroll area off the hairline drawn in paintEvent.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_scroll);
    setPath(path);
}

void PathField::setPath(const QString& path)
{
    m_text->setText(path);
    // Resizes the label to the new text, so the scroll range matches it before scrollToEnd runs.
    m_text->adjustSize();
    setAccessibleDescription(path);
    scrollToEnd();
}

QString PathField::path() const
{
    return m_text->text();
}

// Walks up from the label through the viewport and the scroll area to the field, giving nullptr at
// any missing parent. `text` itself must not be null. The last check keeps other widgets nested
// the same way from matching.
const PathField* PathField::holding(const QWidget* text)
{
    // The path's label sits in the scroll area's viewport.
    const QWidget* viewport = text->parentWidget();
    const QWidget* scroll = viewport ? viewport->parentWidget() : nullptr;
    const auto* field = qobject_cast<const PathField*>(scroll ? scroll->parentWidget() : nullptr);
    return field && field->m_text == text ? field : nullptr;
}

void PathField::scrollToEnd()
{
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    // The end of the path is at the bar's maximum in left-to-right layouts and at its minimum in
    // right-to-left ones.
    bar->setValue(layoutDirection() == Qt::RightToLeft ? bar->minimum() : bar->maximum());
}

void PathField::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Showing and resizing change the viewport's width and so the scroll range; scrolling again
    // keeps the path's end in view.
    scrollToEnd();
}

void PathField::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    scrollToEnd();
}

void PathField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Aurora::hairline, 1));
    painter.setBrush(Aurora::panel);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
