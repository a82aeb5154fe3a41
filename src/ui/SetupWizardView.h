#pragma once

#include <QWidget>

class QLabel;

// The setup wizard window's content: its title.
class SetupWizardView : public QWidget {
    Q_OBJECT
public:
    explicit SetupWizardView(QWidget* parent = nullptr);

private:
    void retranslate();

    QLabel* m_title;
};
