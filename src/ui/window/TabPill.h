#pragma once

#include <QAbstractButton>

// One tab of the hub window's tab bar: a title on a capsule that is filled
// while the tab is the current one.
class TabPill : public QAbstractButton {
    Q_OBJECT
public:
    TabPill(const QString& title, bool selected, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
};
