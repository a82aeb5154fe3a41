// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubModelPlatform.h"

#include "Firewall.h"
#include "FolderKeys.h"
#include "HubLog.h"
#include "LocalNetwork.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStorageInfo>
#include <QWindow>

#include <QCoro/QCoroDBusPendingCall>

using namespace Qt::Literals::StringLiterals;

namespace {

// Asks the file manager on the session bus to show the folder; the
// desktop's handler for folder addresses opens it when no file manager
// answers.
QCoro::Task<> showInFileManager(QString folder)
{
    // The folder goes as a fully encoded file URL, the form ShowFolders takes. The activation
    // token from the environment is passed as the startup id, so the file manager's window may
    // take the focus.
    const QUrl url = QUrl::fromLocalFile(folder);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s,
                                                           u"/org/freedesktop/FileManager1"_s,
                                                           u"org.freedesktop.FileManager1"_s, u"ShowFolders"_s);
        call << QStringList{url.toString(QUrl::FullyEncoded)}
             << QString::fromUtf8(qgetenv("XDG_ACTIVATION_TOKEN"));
        // Waits at most 5000 ms. A timeout comes back as an error reply, as a missing file manager
        // does, so both fall through to the desktop handler below.
        QDBusPendingCall pending = bus.asyncCall(call, 5000);
        const QDBusMessage reply = co_await pending;
        if (reply.type() == QDBusMessage::ReplyMessage)
            co_return;
        qCInfo(hubLog).noquote() << "[Hub] no file manager on the session bus (" + reply.errorName()
                                        + "); opening the folder address";
    }
    // Reached when the session bus is not connected or the ShowFolders call did not succeed.
    QDesktopServices::openUrl(url);
}

// Null when the application object is only a QCoreApplication, as in a process without a GUI. The
// clipboard call then does nothing, and the window checks answer false.
QGuiApplication* guiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

} // namespace

DriveSpace HubModelPlatform::driveOf(const QString& path)
{
    // Any unknown piece gives the empty DriveSpace, so free and total are both set or both unset.
    // For example, a volume that reports -1 for total yields neither value rather than free alone.
    if (!QFileInfo::exists(path))
        return {};
    const QStorageInfo volume(path);
    if (!volume.isValid() || !volume.isReady())
        return {};
    const qint64 free = volume.bytesAvailable();
    const qint64 total = volume.bytesTotal();
    if (free < 0 || total < 0)
        return {};
    return {free, total};
}

HubModelPlatform HubModelPlatform::system()
{
    HubModelPlatform platform;
    platform.now = [] { return QDateTime::currentDateTimeUtc(); };
    platform.readKey = [](const QString& folder) { return FolderKeys::readKey(folder); };
    platform.drive = &HubModelPlatform::driveOf;
    platform.copyText = [](const QString& text) {
        if (!guiApplication())
            return;
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    };
    platform.openUrl = [](const QUrl& url) {
        if (!QDesktopServices::openUrl(url))
            qCWarning(hubLog).noquote() << "[Hub] no program opened the library's web page";
    };
    // The returned task is not awaited, so showFolder returns at once and the file manager call
    // finishes on its own.
    platform.showFolder = [](const QString& folder) { showInFileManager(folder); };
    platform.readFirewall = [](int port) { return Firewall::read(port); };
    platform.readLocalNetwork = [](std::chrono::milliseconds limit) { return LocalNetwork::read(limit); };
    platform.isActive = [] {
        return guiApplication() && QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    platform.titledWindowShown = [] {
        if (!guiApplication())
            return false;
        const QWindowList windows = QGuiApplication::topLevelWindows();
        // Counts only visible plain windows and dialogs that have a title bar; popups, tool tips
        // and frameless windows do not count.
        return std::any_of(windows.cbegin(), windows.cend(), [](const QWindow* window) {
            const Qt::WindowType type = window->type();
            return window->isVisible() && (type == Qt::Window || type == Qt::Dialog)
                   && !window->flags().testFlag(Qt::FramelessWindowHint);
        });
    };
    return platform;
}
