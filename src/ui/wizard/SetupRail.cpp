// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SetupRail.h"

#include "Aurora.h"
#include "HubLabel.h"
#include "Loc.h"
#include "LocNotifier.h"

#include <QFrame>
#include <QHBoxLayout>

// One label per step, and a separator line before every label but the first: setupStepCount labels
// with one fewer lines.
SetupRail::SetupRail(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (int index = 0; index < setupStepCount; ++index) {
        if (index > 0) {
            auto* line = new QFrame;
            // A 22 by 1 pixel line whose Window colour is quietBorder; autoFillBackground makes
            // the frame paint that colour.
            line->setFixedSize(22, 1);
            line->setAutoFillBackground(true);
            QPalette colours = line->palette();
            colours.setColor(QPalette::Window, Aurora::quietBorder);
            line->setPalette(colours);
            layout->addWidget(line, 0, Qt::AlignVCenter);
        }
        auto* label = new HubLabel(13, QFont::Normal, Aurora::paperFaint, false);
        // m_labels keeps step order, so index i is step i for refresh and label().
        m_labels << label;
        layout->addWidget(label);
    }
    layout->addStretch();
    connect(Loc::notifier(), &LocNotifier::changed, this, &SetupRail::refresh);
    refresh();
}

// Stores the step and redraws all labels.
void SetupRail::setCurrent(SetupStep step)
{
    m_current = step;
    refresh();
}

// Index 1 as current: label 0 is done (check mark, mint, ", done"), label 1 is current (paper,
// DemiBold, ", current"), the rest faint and Normal, e.g. "Step 2 of {setupStepCount}, <label>,
// current".
void SetupRail::refresh()
{
    for (int index = 0; index < setupStepCount; ++index) {
        HubLabel* label = m_labels[index];
        const QString text = Loc::t(setupStepLabel(SetupStep(index)));
        const bool done = index < int(m_current);
        const bool current = index == int(m_current);
        // The check mark is prefixed outside the translation, so translated step names don't carry
        // it.
        label->setText(done ? QStringLiteral("✓ ") + text : text);
        label->setColor(done ? Aurora::mint : current ? Aurora::paper : Aurora::paperFaint);
        QFont font = label->font();
        font.setWeight(current ? QFont::DemiBold : QFont::Normal);
        label->setFont(font);
        // The two suffixes are the same in both languages.
        const QString suffix = done ? QStringLiteral(", done") : current ? QStringLiteral(", current") : QString();
        label->setAccessibleName(
            Loc::tf(QStringLiteral("Step {0} of {1}, {2}{3}"), index + 1, setupStepCount, text, suffix));
    }
}
