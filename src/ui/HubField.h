// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QLineEdit>

// A one-line text field in a rounded box. Its text never holds more than
// maxLength user-perceived characters: longer text, typed or pasted, is cut
// to its first maxLength characters. Return does nothing by itself.
class HubField : public QLineEdit {
    Q_OBJECT
public:
    HubField(const QString& label, int maxLength, QWidget* parent = nullptr);

    int perceivedMaxLength() const { return m_maxLength; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void limit(const QString& text);

    int m_maxLength;
};
