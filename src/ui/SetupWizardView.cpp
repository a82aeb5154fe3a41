#include "SetupWizardView.h"

#include "Aurora.h"
#include "Loc.h"
#include "LocNotifier.h"

#include <QLabel>
#include <QVBoxLayout>

SetupWizardView::SetupWizardView(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel)
{
    m_title->setFont(Aurora::font(22, QFont::DemiBold));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 36, 40, 36);
    layout->addWidget(m_title);
    layout->addStretch();
    connect(Loc::notifier(), &LocNotifier::changed, this, &SetupWizardView::retranslate);
    retranslate();
}

void SetupWizardView::retranslate()
{
    m_title->setText(Loc::t(QStringLiteral("Pelorin Hub Setup")));
}
