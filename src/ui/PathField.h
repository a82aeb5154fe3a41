// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QFrame>

class QLabel;
class QScrollArea;

// A folder path on one line in a rounded box, scrolled so that its end (the
// last folders) is in view; selectable for copying.
class PathField : public QFrame {
    Q_OBJECT
public:
    PathField(const QString& path, const QString& label, QWidget* parent = nullptr);

    void setPath(const QString& path);
    QString path() const;
    // The field whose path `text` shows, or none.
    static const PathField* holding(const QWidget* text);
    // The horizontal scroll area, for callers that check what is in view.
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scrollToEnd();

    QScrollArea* m_scroll;
    QLabel* m_text;
};
