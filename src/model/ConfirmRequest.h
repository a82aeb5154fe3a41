// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>

#include <functional>

// A confirmation dialog the hub window shows for the model. The window clears
// the model's confirmation before it runs `action`.
struct ConfirmRequest {
    QUuid id = QUuid::createUuid();
    QString title;
    QString message;
    QString button; // label of the accepting button
    // Run when the user accepts.
    std::function<void()> action;

    // Requests are told apart by their id: each one made is new.
    friend bool operator==(const ConfirmRequest& a, const ConfirmRequest& b) { return a.id == b.id; }
};

Q_DECLARE_METATYPE(ConfirmRequest)
