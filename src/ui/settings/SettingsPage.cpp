#include "SettingsPage.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsPage::SettingsPage(Setup, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Settings"), this));
}
