// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QLabel>
#include <QStringList>

// Phone names on one line, as many as fit its width, then a suffix; a text
// of its own when there are no names.
class FittingNames : public QLabel {
    Q_OBJECT
public:
    FittingNames(const QStringList& names, const QString& suffix, const QString& empty, QWidget* parent = nullptr);
    void setContent(const QStringList& names, const QString& suffix, const QString& empty);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QStringList m_names;
    QString m_suffix;
    QString m_empty;
};
