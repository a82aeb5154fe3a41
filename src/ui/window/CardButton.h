#pragma once

#include <QPushButton>

// A card (see Card) that is a button as a whole: its outline brightens
// under the pointer and with the focus.
class CardButton : public QPushButton {
    Q_OBJECT
public:
    explicit CardButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
