/*
 * Builds the main window's content: a title row holding the Hub's name and a status pill, with a
 * wrapped headline beneath it. Every label is refilled from the hub model by one refresh, which
 * runs once at construction and again whenever the model's service words or the language change.
 * Showing the view starts the model's firewall watch and hiding it stops the watch, so the watch
 * runs only while this content is on screen.
 */
#include "HubWindowView.h"

#include "Aurora.h"
#include "HubModel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "Pill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

HubWindowView::HubWindowView(HubModel& hub, QWidget* parent)
    : QWidget(parent)
    , m_hub(hub)
    , m_title(new QLabel)
    , m_status(new Pill({}, QStringLiteral("plain")))
    , m_headline(new QLabel)
{
    m_title->setFont(Aurora::font(22, QFont::DemiBold));
    m_headline->setFont(Aurora::font(14));
    m_headline->setWordWrap(true);
    // The headline is drawn in the softer paper colour, set through the palette's window-text
    // role.
    QPalette soft = m_headline->palette();
    soft.setColor(QPalette::WindowText, Aurora::paperSoft);
    m_headline->setPalette(soft);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(m_title);
    top->addWidget(m_status, 0, Qt::AlignVCenter);
    top->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(10);
    layout->addLayout(top);
    layout->addWidget(m_headline);
    layout->addStretch();

    connect(&m_hub, &HubModel::serviceWordsChanged, this, &HubWindowView::refresh);
    connect(Loc::notifier(), &LocNotifier::changed, this, &HubWindowView::refresh);
    // Fills the labels straight away; the connections above only fire on later changes.
    refresh();
}

void HubWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_hub.startFirewallWatch();
}

void HubWindowView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_hub.stopFirewallWatch();
}

void HubWindowView::refresh()
{
    m_title->setText(Loc::t(QStringLiteral("Pelorin Hub")));
    m_status->setText(m_hub.statusWord());
    m_headline->setText(m_hub.profilesHeadline());
    // An empty headline is hidden, so the layout gives it no room and adds no spacing for it.
    m_headline->setVisible(!m_headline->text().isEmpty());
}
