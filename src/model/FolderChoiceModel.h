// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "FolderCheck.h"
#include "FolderRules.h"
#include "LibraryInfo.h"
#include "SpaceAdvice.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ProfilesStore;

// The name and folder of a profile being made (setup wizard, add-profile
// sheet). Suggests a folder from the name until the user picks one, checks
// the folder in the background after every change and, when it holds a
// backup library, inspects that library. Only the latest check's results are
// applied. Main thread; the view reads the derived texts and calls back.
class FolderChoiceModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(std::optional<FolderCheck> check READ check NOTIFY checkChanged)
    Q_PROPERTY(std::optional<SpaceAdvice::Result> space READ space NOTIFY spaceChanged)
    Q_PROPERTY(std::optional<LibraryInfo> info READ info NOTIFY infoChanged)
    Q_PROPERTY(bool infoAnswered READ infoAnswered NOTIFY infoAnsweredChanged)
    Q_PROPERTY(std::optional<LibraryInfo> counted READ counted NOTIFY countedChanged)

public:
    // What the folder panel shows; the view opens it.
    struct PanelRequest {
        QString message;
        // Where the panel starts; empty for its own default.
        QString startFolder;
    };
    // Opens the folder panel and gives the folder the user confirmed, or
    // nothing when cancelled.
    using FolderPanel = std::function<QCoro::Task<std::optional<QString>>(PanelRequest)>;
    // Inspects a library folder (LibraryInfo::read).
    using Inspect = std::function<QCoro::Task<std::optional<LibraryInfo>>(QString folder, bool count)>;
    // The status wording of phone names and days, given by the creator.
    // Unset, the plain forms stand in: the names joined with ", ", and the
    // local date as 2024-05-01.
    struct PhonesWording {
        // "A", "A and B", "A and 2 more".
        std::function<QString(const QStringList& names)> who;
        // "today", "yesterday", a month and day: the date against now.
        std::function<QString(const QDateTime& date)> day;
    };
    struct Services {
        // Unset: the real file system with the store's program folders.
        std::optional<FolderRules::Probe> probe;
        // Unset: LibraryInfo::read with the located script.
        Inspect inspect;
        // Unset: choose() does nothing.
        FolderPanel panel;
        PhonesWording wording;
    };

    // `folder`, when given, counts as picked by the user. The first check
    // starts at once.
    FolderChoiceModel(ProfilesStore& store, const QString& name, const std::optional<QString>& folder,
                      std::optional<QString> exceptId, Services services, QObject* parent = nullptr);

    QString name() const { return m_name; }
    QString folder() const { return m_folder; }
    std::optional<FolderCheck> check() const { return m_check; }
    std::optional<SpaceAdvice::Result> space() const { return m_space; }
    // The quick inspection of a found library.
    std::optional<LibraryInfo> info() const { return m_info; }
    // The quick inspection has finished, with or without a result.
    bool infoAnswered() const { return m_infoAnswered; }
    // The full inspection, with the photo count.
    std::optional<LibraryInfo> counted() const { return m_counted; }
    // The user chose the folder: the name no longer moves it.
    bool userPicked() const { return m_userPicked; }
    std::optional<QString> exceptId() const { return m_exceptId; }
    // The profile being edited, whose own folder and name no longer count as
    // taken. Takes effect at the next check.
    void setExceptId(std::optional<QString> id) { m_exceptId = std::move(id); }

    // Sets the name; until the user picks a folder, a non-blank name moves
    // the folder to the store's suggestion. Then checks again.
    void setName(const QString& name);
    // The user's own folder: a typed path, or the answer to the found-library
    // question (the library, or the new folder). Normalised, then checked.
    void pick(const QString& folder);
    // Starts a new check of the current name and folder.
    void recheck();
    // Asks the view's folder panel for a folder and picks it.
    QCoro::Task<> choose();

    // "Where should {0} photos go?"
    QString title() const;
    std::optional<QString> nameProblem() const;
    // The reason the profile cannot be made now, if any.
    std::optional<QString> problemText() const;
    // The folder a profile made now would use; nothing for a problem or an
    // open found-library question.
    std::optional<QString> useFolder() const;
    bool isReady() const;
    // The line under the folder: room on the drive, or what happens to it.
    QString noteText() const;
    // The heading for a folder that already holds a backup.
    QString foundTitle() const;
    // The question for an older backup of the person inside the folder,
    // with the name as typed ("of Ana", "de Ana"): a possessive there would
    // read "de de Ana" in Spanish.
    QString olderBackupQuestion() const;
    // The found library's phones and last backup.
    QString infoPhones() const;
    // "1 photo or video", "1,234 photos and videos", or empty.
    QString infoCount() const;
    bool hasExistingPhones() const;
    std::optional<QString> existingPhoneName() const;

Q_SIGNALS:
    void nameChanged();
    void folderChanged();
    void checkChanged();
    void spaceChanged();
    void infoChanged();
    void infoAnsweredChanged();
    void countedChanged();
    // After any of the signals above.
    void changed();

private:
    QCoro::Task<> runCheck(int ticket, QString name, QString folder);
    void setFolder(const QString& folder);
    template <typename T>
    void update(T& field, const T& value, void (FolderChoiceModel::*signal)());

    ProfilesStore& m_store;
    std::optional<QString> m_exceptId;
    Services m_services;
    QString m_name;
    QString m_folder;
    std::optional<FolderCheck> m_check;
    std::optional<SpaceAdvice::Result> m_space;
    std::optional<LibraryInfo> m_info;
    bool m_infoAnswered = false;
    std::optional<LibraryInfo> m_counted;
    bool m_userPicked = false;
    int m_ticket = 0;
};
