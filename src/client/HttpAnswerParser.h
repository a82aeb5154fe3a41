// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reads one HTTP/1.1 answer from the bytes of a connection as they arrive:
// the status line, the header fields and a body framed by Content-Length,
// by chunks, or by the end of the connection. Interim 1xx answers are
// skipped. Anything else, or more than the limits, fails the answer: the
// connection is then not used again.
class HttpAnswerParser {
public:
    enum class Progress { needMore, done, failed };

    // Header fields of one answer, and a body, at most.
    static constexpr qsizetype headerLimit = 64 * 1024;
    static constexpr qsizetype bodyLimit = 64 * 1024 * 1024;
    static constexpr qsizetype chunkLineLimit = 1024;

    // `bodyless`: the answer to a HEAD request, which has no body whatever
    // its fields say.
    explicit HttpAnswerParser(bool bodyless = false) : m_bodyless(bodyless) {}

    // Takes the next bytes of the connection.
    Progress feed(QByteArrayView bytes);
    // The connection ended: completes a body that runs to its end, fails
    // anything else that is not done.
    Progress finish();

    Progress progress() const { return m_progress; }
    int status() const { return m_status; }
    const QByteArray& body() const { return m_body; }
    // Done, and the connection may carry another request: the answer was
    // framed by its length or chunks, did not ask to close, and no byte
    // followed it.
    bool keepsConnection() const;
    // Why it failed, in English for the log.
    const QString& error() const { return m_error; }

private:
    enum class Stage { statusLine, fields, sizedBody, chunkSize, chunkData, chunkEnd, trailer, bodyToEnd, over };

    Progress fail(const QString& why);
    Progress step();
    // The next line of m_pending without its CRLF (a bare LF is taken too),
    // or nothing while it is incomplete.
    bool takeLine(QByteArray& line);
    bool readStatusLine(const QByteArray& line);
    bool readField(const QByteArray& line);
    void startBody();

    bool m_bodyless;
    Progress m_progress = Progress::needMore;
    Stage m_stage = Stage::statusLine;
    QByteArray m_pending;
    qsizetype m_headerBytes = 0;
    int m_status = 0;
    bool m_http10 = false;
    bool m_close = false;
    bool m_chunked = false;
    qint64 m_length = -1;
    qint64 m_remaining = 0;
    bool m_trailing = false;
    QByteArray m_body;
    QString m_error;
};
