#include "LoopbackSession.h"

#include "NoCookieJar.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>
#include <QThread>

namespace LoopbackSession {

QNetworkAccessManager* shared()
{
    static QPointer<QNetworkAccessManager> session;
    if (!session) {
        auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setCookieJar(new NoCookieJar); // the manager takes it over
        manager->setAutoDeleteReplies(true);
        // Requests carry a folder's key and only ever go to this computer:
        // never through a proxy, never on to where a redirect points.
        manager->setProxy(QNetworkProxy::NoProxy);
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        session = manager;
    }
    Q_ASSERT(session->thread() == QThread::currentThread());
    return session;
}

} // namespace LoopbackSession
