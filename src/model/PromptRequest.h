// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>

#include <functional>

// A text-entry dialog the hub window shows for the model. The window clears
// the model's prompt before it runs `action`, so the action may make a new
// request or notice.
struct PromptRequest {
    QUuid id = QUuid::createUuid();
    QString title;
    QString message;
    QString button;  // label of the accepting button
    QString initial; // start content of the entry field
    int maxLength = 60;
    // Run with the entered text when the user accepts.
    std::function<void(const QString& text)> action;

    // Requests are told apart by their id: each one made is new.
    friend bool operator==(const PromptRequest& a, const PromptRequest& b) { return a.id == b.id; }
};

Q_DECLARE_METATYPE(PromptRequest)
