// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

#include <optional>
#include <vector>

class HubLabel;

// A pairing code, drawn module by module at its edge length (so the modules
// stay sharp at any size) on white with rounded corners. Without a payload
// it shows an empty rounded panel of the same size; when the payload cannot
// be encoded, "Could not generate QR code" in its place.
class QRCodeView : public QWidget {
    Q_OBJECT
public:
    explicit QRCodeView(int edge, QWidget* parent = nullptr);

    // Nothing: the empty panel.
    void setPayload(const std::optional<QString>& payload);
    std::optional<QString> payload() const { return m_payload; }
    // Whether a code is drawn now.
    bool hasCode() const { return m_modules > 0; }

    QSize sizeHint() const override { return {m_edge, m_edge}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();

    int m_edge;
    std::optional<QString> m_payload;
    // Dark modules row by row, border included; m_modules per side.
    std::vector<bool> m_dark;
    int m_modules = 0;
    HubLabel* m_fallback;
};
