#include "HubSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HubSheet* makeSheet(SheetKind kind, const SheetContext&, const std::optional<QString>&, QWidget* parent)
{
    auto* sheet = new HubSheet(parent);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel(QString::number(static_cast<int>(kind)), sheet));
    auto* done = new QPushButton(QStringLiteral("Done"), sheet);
    QObject::connect(done, &QPushButton::clicked, sheet, &HubSheet::dismissed);
    layout->addWidget(done);
    return sheet;
}
