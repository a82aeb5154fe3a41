// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ConfirmRequest.h"
#include "Notice.h"
#include "PromptRequest.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// The sheets and dialogs the hub window shows, and the notice under them:
// views open and close them by setting these, actions ask through them.
class SheetState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool addProfileShown READ addProfileShown WRITE setAddProfileShown NOTIFY addProfileShownChanged)
    Q_PROPERTY(std::optional<QString> addPhoneFor READ addPhoneFor WRITE setAddPhoneFor NOTIFY addPhoneForChanged)
    Q_PROPERTY(bool whosePhoneShown READ whosePhoneShown WRITE setWhosePhoneShown NOTIFY whosePhoneShownChanged)
    Q_PROPERTY(bool firstProfileShown READ firstProfileShown WRITE setFirstProfileShown NOTIFY firstProfileShownChanged)
    Q_PROPERTY(bool oneFolderCodeShown READ oneFolderCodeShown WRITE setOneFolderCodeShown
                   NOTIFY oneFolderCodeShownChanged)
    Q_PROPERTY(std::optional<ConfirmRequest> confirm READ confirm WRITE setConfirm NOTIFY confirmChanged)
    Q_PROPERTY(std::optional<PromptRequest> prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(std::optional<Notice> notice READ notice WRITE setNotice NOTIFY noticeChanged)

public:
    // An ordinary notice shown with show() goes after `noticeLifetime`.
    explicit SheetState(std::chrono::milliseconds noticeLifetime, QObject* parent = nullptr);

    bool addProfileShown() const { return m_addProfileShown; }
    void setAddProfileShown(bool shown);
    std::optional<QString> addPhoneFor() const { return m_addPhoneFor; }
    void setAddPhoneFor(const std::optional<QString>& id);
    bool whosePhoneShown() const { return m_whosePhoneShown; }
    void setWhosePhoneShown(bool shown);
    bool firstProfileShown() const { return m_firstProfileShown; }
    void setFirstProfileShown(bool shown);
    bool oneFolderCodeShown() const { return m_oneFolderCodeShown; }
    void setOneFolderCodeShown(bool shown);
    std::optional<ConfirmRequest> confirm() const { return m_confirm; }
    void setConfirm(const std::optional<ConfirmRequest>& request);
    std::optional<PromptRequest> prompt() const { return m_prompt; }
    void setPrompt(const std::optional<PromptRequest>& request);
    std::optional<Notice> notice() const { return m_notice; }
    void setNotice(const std::optional<Notice>& notice);
    // Sets the notice; an ordinary one goes after the notice lifetime unless
    // a newer one replaced it, a warning stays.
    void show(const Notice& notice);

Q_SIGNALS:
    // Each fires only when its value really changed.
    void addProfileShownChanged();
    void addPhoneForChanged();
    void whosePhoneShownChanged();
    void firstProfileShownChanged();
    void oneFolderCodeShownChanged();
    void confirmChanged();
    void promptChanged();
    void noticeChanged();

private:
    std::chrono::milliseconds m_noticeLifetime;
    bool m_addProfileShown = false;
    std::optional<QString> m_addPhoneFor;
    bool m_whosePhoneShown = false;
    bool m_firstProfileShown = false;
    bool m_oneFolderCodeShown = false;
    std::optional<ConfirmRequest> m_confirm;
    std::optional<PromptRequest> m_prompt;
    std::optional<Notice> m_notice;
};
