// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QFrame>

class HubLabel;
class QLabel;

// A small box for one case of the pairing instructions: a semibold title
// and a text whose **double-asterisk** spans are bold.
class PairCase : public QFrame {
    Q_OBJECT
public:
    PairCase(QWidget* parent = nullptr);

    // English texts; the box shows their translations.
    void setTexts(const QString& title, const QString& text);

    // The text as rich text: escaped, with the marked spans in bold.
    static QString richText(const QString& marked);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HubLabel* m_title;
    QLabel* m_text;
};
