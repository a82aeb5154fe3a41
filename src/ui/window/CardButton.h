#pragma once

#include <QPushButton>

// A card (see Card) that is a button as a whole: its outline brightens
// under the pointer and with the focus.
class CardButton : public QPushButton {
    Q_OBJECT
public:
    explicit CardButton(QWidget* parent = nullptr);
    // As tall as its contents need.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
