// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// Finds the texts a window cuts: a label or button too small for its text,
// one its parents clip (a scroll area's inside may scroll, so it counts as
// whole), and a label that shortened its text with "…" and kept the whole
// text only in its tooltip.
namespace WholeText {

namespace Detail {

inline QString describe(const QWidget* widget, const QString& text, const QString& why)
{
    return QStringLiteral("%1 \"%2\" %3 (%4 × %5)")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text, why)
        .arg(widget->width())
        .arg(widget->height());
}

// Whether a parent between `widget` and `root` cuts part of it off.
inline bool clipped(const QWidget* widget, const QWidget* root)
{
    QRect area = widget->rect();
    const QWidget* child = widget;
    for (const QWidget* parent = widget->parentWidget(); parent && child != root; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())
            && parent == static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport())
            return false;
        area.translate(child->pos());
        if (!parent->rect().adjusted(-1, -1, 1, 1).contains(area))
            return true;
        child = parent;
    }
    return false;
}

} // namespace Detail

// One line per cut text under `root`; empty when every text shows whole.
inline QStringList cut(QWidget* root)
{
    QStringList found;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (!label->isVisibleTo(root) || text.isEmpty())
            continue;
        if (text.endsWith(u'…') && !label->toolTip().isEmpty() && label->toolTip() != text)
            found << Detail::describe(label, text, QStringLiteral("is shortened"));
        else if (label->wordWrap() ? label->heightForWidth(label->width()) > label->height() + 1
                                   : label->width() + 1 < label->sizeHint().width()
                                         || label->height() + 1 < label->sizeHint().height())
            found << Detail::describe(label, text, QStringLiteral("needs %1 × %2")
                                                       .arg(label->sizeHint().width())
                                                       .arg(label->heightForWidth(label->width())));
        else if (Detail::clipped(label, root))
            found << Detail::describe(label, text, QStringLiteral("is clipped by its parents"));
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        const QString text = button->text();
        if (!button->isVisibleTo(root) || text.isEmpty())
            continue;
        const QSize needs = button->minimumSizeHint().expandedTo(button->sizeHint());
        if (button->width() + 1 < needs.width() || button->height() + 1 < needs.height())
            found << Detail::describe(button, text,
                                      QStringLiteral("needs %1 × %2").arg(needs.width()).arg(needs.height()));
        else if (Detail::clipped(button, root))
            found << Detail::describe(button, text, QStringLiteral("is clipped by its parents"));
    }
    return found;
}

} // namespace WholeText
