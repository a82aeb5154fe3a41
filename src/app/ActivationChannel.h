#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// The local socket through which a second launch asks the running copy to
// come forward. The running copy listens; a second copy calls request().
class ActivationChannel : public QObject {
    Q_OBJECT
public:
    explicit ActivationChannel(QString socketPath, QObject* parent = nullptr);

    // $XDG_RUNTIME_DIR/pelorin-hub.sock, or the Hub's folder when there is no
    // runtime folder; empty when neither gives a path short enough for a
    // Unix socket.
    static QString defaultSocketPath();

    // Starts listening (user-only access). Only the holder of the instance
    // lock calls this, so a socket file left by a crashed copy is replaced.
    bool listen();

    // Sends an activate request carrying the activation token and waits for
    // the running copy's acknowledgement, at most timeoutMs in all.
    static bool request(const QString& socketPath, const QString& activationToken, int timeoutMs);

    // The activation token this process was started with, if any.
    static QString ownActivationToken();

Q_SIGNALS:
    // The running copy must run its reopen handling; the request is
    // acknowledged after the connected slots return.
    void activateRequested(const QString& activationToken);

private:
    void serve();

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};
