// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

class HubModel;

// The sheets the hub window shows over its pages, one at a time.
enum class SheetKind { addProfile, addPhone, whosePhone, firstProfile, oneFolderCode };

// What a sheet may read and change.
struct SheetContext {
    HubModel& hub;
};

// A sheet asks to be closed with `dismissed`; the window then writes the
// model's flag back and deletes it. It draws its own rounded panel at its
// own size; Return and Escape press the buttons it names for them.
class HubSheet : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The profile the sheet added, for the window to select.
    virtual std::optional<QString> addedProfileId() const { return std::nullopt; }

Q_SIGNALS:
    void dismissed();

protected:
    // The sheet keeps `width` and is always as tall as its contents need.
    void keepWidth(int width);
    // Return clicks `onReturn` and Escape clicks `onEscape`, each only while
    // it is shown and enabled; either may be null.
    void setKeyButtons(QPushButton* onReturn, QPushButton* onEscape);

    bool event(QEvent* event) override;
    // Takes the keyboard focus (its focus proxy's, when it has one) unless
    // something inside already has it, so Return and Escape reach it.
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitHeight();

    QPointer<QPushButton> m_onReturn;
    QPointer<QPushButton> m_onEscape;
};

// The sheet of `kind`; `profileId` names the profile of the add-phone sheet.
// Nothing for an add-phone sheet whose profile is not in the list.
HubSheet* makeSheet(SheetKind kind, const SheetContext& context, const std::optional<QString>& profileId,
                    QWidget* parent = nullptr);
