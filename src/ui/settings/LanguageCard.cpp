// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LanguageCard.h"

#include "Aurora.h"
#include "Loc.h"
#include "SettingsLabels.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QVBoxLayout>

LanguageCard::LanguageCard(QWidget* parent)
    : Card(18, parent)
    , m_menu(new QComboBox)
{
    setObjectName(QStringLiteral("language-card"));
    static_cast<QVBoxLayout*>(layout())->setSpacing(10);
    layout()->addWidget(SettingsLabels::heading(Loc::t(QStringLiteral("Language"))));

    // The language names are written in their own language, whatever the
    // current one.
    m_menu->addItem(Loc::t(QStringLiteral("Automatic")), QStringLiteral("auto"));
    m_menu->insertSeparator(1);
    m_menu->addItem(QStringLiteral("English"), QStringLiteral("en"));
    m_menu->addItem(QStringLiteral("Español"), QStringLiteral("es"));
    m_menu->setAccessibleName(Loc::t(QStringLiteral("Language")));
    m_menu->setFont(Aurora::font(13));
    m_menu->setMinimumSize(220, 34);
    m_menu->setCurrentIndex(m_menu->findData(Loc::setting()));
    layout()->addWidget(m_menu);
    layout()->setAlignment(m_menu, Qt::AlignLeft);

    // The switch rebuilds the window's pages, this card among them: it runs
    // once the menu has finished with the choice.
    connect(m_menu, &QComboBox::activated, this, [this](int index) {
        const QString value = m_menu->itemData(index).toString();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [value] { Loc::choose(value); }, Qt::QueuedConnection);
    });
}
