// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PersonStep.h"

#include "Aurora.h"
#include "FolderChoiceView.h"
#include "HubField.h"
#include "HubLabel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "SetupWizardModel.h"

#include <QVBoxLayout>

namespace {

// The length handed to the name field.
constexpr int nameLength = 40;

} // namespace

// The model is not stored: the step only seeds the field from it and pushes edits back.
PersonStep::PersonStep(SetupWizardModel& model, QWidget* parent)
    : QWidget(parent)
    , m_title(new HubLabel(22, QFont::DemiBold, Aurora::paper))
    , m_name(new HubField(QString(), nameLength))
    , m_example(new HubLabel(13, QFont::Normal, Aurora::paperFaint))
{
    // Seeded before the connect below, so this first setText does not call setName.
    m_name->setText(model.name());
    // Every edit of the field updates the model's name at once.
    connect(m_name, &QLineEdit::textChanged, &model, &SetupWizardModel::setName);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addSpacing(4);
    layout->addWidget(m_name);
    layout->addWidget(m_example);
    layout->addSpacing(18);
    // The folder choice works on the model's folder object directly.
    layout->addWidget(new FolderChoiceView(model.folder()));
    layout->addStretch();
    // Language changes only reach the fixed texts; the typed name is left alone.
    connect(Loc::notifier(), &LocNotifier::changed, this, &PersonStep::retranslate);
    retranslate();
}

void PersonStep::retranslate()
{
    m_title->setText(Loc::t(QStringLiteral("Name this profile")));
    m_name->setAccessibleName(Loc::t(QStringLiteral("Name this profile")));
    m_example->setText(Loc::t(QStringLiteral("e.g. Alex")));
}
