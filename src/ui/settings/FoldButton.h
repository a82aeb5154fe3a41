// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QAbstractButton>

// The header of a foldable section: a title over a caption, with a chevron
// at the trailing edge that points down while the section is open. A click
// flips `checked`, which is whether the section is open.
class FoldButton : public QAbstractButton {
    Q_OBJECT
public:
    FoldButton(const QString& title, const QString& caption, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
};
