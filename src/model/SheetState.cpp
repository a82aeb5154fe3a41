// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SheetState.h"

#include "ObservedField.h"

#include <QTimer>

// The lifetime is kept for show(); the setters below never start a timer, so a notice set directly
// stays until something else replaces or clears it.
SheetState::SheetState(std::chrono::milliseconds noticeLifetime, QObject* parent)
    : QObject(parent), m_noticeLifetime(noticeLifetime)
{
}

void SheetState::setAddProfileShown(bool shown)
{
    setObserved(this, m_addProfileShown, shown, &SheetState::addProfileShownChanged);
}

void SheetState::setAddPhoneFor(const std::optional<QString>& id)
{
    setObserved(this, m_addPhoneFor, id, &SheetState::addPhoneForChanged);
}

void SheetState::setWhosePhoneShown(bool shown)
{
    setObserved(this, m_whosePhoneShown, shown, &SheetState::whosePhoneShownChanged);
}

void SheetState::setFirstProfileShown(bool shown)
{
    setObserved(this, m_firstProfileShown, shown, &SheetState::firstProfileShownChanged);
}

void SheetState::setOneFolderCodeShown(bool shown)
{
    setObserved(this, m_oneFolderCodeShown, shown, &SheetState::oneFolderCodeShownChanged);
}

void SheetState::setConfirm(const std::optional<ConfirmRequest>& request)
{
    setObserved(this, m_confirm, request, &SheetState::confirmChanged);
}

void SheetState::setPrompt(const std::optional<PromptRequest>& request)
{
    setObserved(this, m_prompt, request, &SheetState::promptChanged);
}

void SheetState::setNotice(const std::optional<Notice>& notice)
{
    setObserved(this, m_notice, notice, &SheetState::noticeChanged);
}

void SheetState::show(const Notice& notice)
{
    // The notice is set before the warning test, so a warning shows as well; it just never gets a
    // timer.
    setNotice(notice);
    if (notice.warning)
        return;
    // The lambda captures the notice's id, not the notice, and uses `this` as context, so the
    // timer is dropped with this object. Example: with a 4 s lifetime, id 1 shown at 0 s and id 2
    // at 2 s, the first timer finds id 2 at 4 s and leaves it, and the second clears it at 6 s.
    QTimer::singleShot(m_noticeLifetime, this, [this, id = notice.id] {
        // Two notices with the same id cannot be told apart here, so the earlier timer clears the
        // later one.
        if (m_notice && m_notice->id == id)
            setNotice(std::nullopt);
    });
}
