// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FittingNames.h"

#include "Aurora.h"
#include "ProfilePhones.h"

#include <limits>

FittingNames::FittingNames(const QStringList& names, const QString& suffix, const QString& empty, QWidget* parent)
    : QLabel(parent)
{
    setFont(Aurora::font(12.5));
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setForegroundRole(QPalette::WindowText);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Aurora::paperSoft);
    setPalette(colours);
    setContent(names, suffix, empty);
}

void FittingNames::setContent(const QStringList& names, const QString& suffix, const QString& empty)
{
    // The check on non-empty text lets the first call through, because the label starts with no
    // text; a later call with identical content skips the re-fit.
    if (names == m_names && suffix == m_suffix && empty == m_empty && !text().isEmpty())
        return;
    m_names = names;
    m_suffix = suffix;
    m_empty = empty;
    fit();
}

QSize FittingNames::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void FittingNames::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // A new width can fit more or fewer names, so each resize lays the line out again.
    fit();
}

void FittingNames::fit()
{
    QString shown;
    if (m_names.isEmpty()) {
        shown = m_empty;
    } else {
        // The room for names is the width less the suffix and two pixels of slack, never below
        // zero; a width of 200 with a suffix 30 wide leaves 168.
        const QFontMetricsF metrics(font());
        // Before the first layout the width is not known: no limit.
        const qreal room = testAttribute(Qt::WA_Resized) || isVisible()
            ? std::max<qreal>(0, width() - metrics.horizontalAdvance(m_suffix) - 2)
            : std::numeric_limits<qreal>::max();
        // ProfilePhones::line gets the room and a way to measure text in this font; the suffix is
        // added after whatever line it returns.
        shown = ProfilePhones::line(m_names, room, [&metrics](const QString& text) {
                    return metrics.horizontalAdvance(text);
                }) + m_suffix;
    }
    // Setting the text only when it differs avoids needless repaints and geometry updates on
    // resizes that leave the text unchanged.
    if (shown != text())
        setText(shown);
}
