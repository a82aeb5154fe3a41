// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HttpAnswerParser.h"

#include <QList>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Only the token characters of an HTTP field name pass; a space, a control byte or a non-ASCII
// byte makes readField reject the whole field.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// Whole decimal digits, not too many for a length.
std::optional<qint64> decimal(QByteArrayView text)
{
    // At most 15 digits keeps the value under 10^15, far from overflowing qint64; a sign, a space
    // or any other byte rejects the text.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // "204" builds up as 2, 20, 204.
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<qint64> hexadecimal(QByteArrayView text)
{
    // At most 15 hex digits keeps the value below 16^15 (about 1.15e18), so multiplying by 16
    // never overflows; "1A" gives 26.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// The comma-separated tokens of a field value, trimmed and in lower case.
QList<QByteArray> tokens(const QByteArray& value)
{
    // "Keep-Alive, , Upgrade" yields "keep-alive" and "upgrade": empty parts are dropped.
    QList<QByteArray> list;
    for (const QByteArray& part : value.split(','))
        if (const QByteArray token = part.trimmed().toLower(); !token.isEmpty())
            list.append(token);
    return list;
}

} // namespace

// A failed parser ignores further bytes. After done, extra bytes are only stored, so that
// keepsConnection() sees them and returns false.
HttpAnswerParser::Progress HttpAnswerParser::feed(QByteArrayView bytes)
{
    if (m_progress == Progress::failed)
        return m_progress;
    if (m_progress == Progress::done) {
        if (!bytes.isEmpty())
            m_pending.append(bytes); // not ours: the connection is not kept
        return m_progress;
    }
    m_pending.append(bytes);
    return step();
}

// Only a parser still waiting can change here: a body read up to the connection's end becomes
// complete, and every other waiting stage fails.
HttpAnswerParser::Progress HttpAnswerParser::finish()
{
    if (m_progress != Progress::needMore)
        return m_progress;
    if (m_stage == Stage::bodyToEnd) {
        m_stage = Stage::over;
        return m_progress = Progress::done;
    }
    // The "without an answer" text applies only when nothing at all arrived: still at the status
    // line, no pending bytes and no header bytes counted.
    return fail(m_stage == Stage::statusLine && m_pending.isEmpty() && m_headerBytes == 0
                    ? u"the connection closed without an answer"_s
                    : u"the connection closed in the middle of the answer"_s);
}

bool HttpAnswerParser::keepsConnection() const
{
    return m_progress == Progress::done && m_stage == Stage::over && !m_close && m_pending.isEmpty();
}

// Clearing the body and the pending bytes leaves nothing partial to read after a failure; only the
// error text remains.
HttpAnswerParser::Progress HttpAnswerParser::fail(const QString& why)
{
    m_error = why;
    m_body.clear();
    m_pending.clear();
    return m_progress = Progress::failed;
}

// With pending "HTTP/1.1 200 OK\r\nDate", the line is "HTTP/1.1 200 OK" and "Date" stays pending
// for the next call.
bool HttpAnswerParser::takeLine(QByteArray& line)
{
    const qsizetype end = m_pending.indexOf('\n');
    if (end < 0)
        return false;
    // The end > 0 test keeps at(end - 1) in range when the line is a lone "\n".
    line = m_pending.first(end > 0 && m_pending.at(end - 1) == '\r' ? end - 1 : end);
    m_pending.remove(0, end + 1);
    return true;
}

// Each pass of the loop first gathers one line or some body bytes by stage, then the second switch
// reads that line. It returns only when it needs more bytes, is done, or has failed.
HttpAnswerParser::Progress HttpAnswerParser::step()
{
    for (;;) {
        QByteArray line;
        switch (m_stage) {
        case Stage::statusLine:
        case Stage::fields:
        case Stage::chunkSize:
        case Stage::chunkEnd:
        case Stage::trailer:
        {
            // Chunk lines are short; the header and trailer share one limit.
            const bool header = m_stage == Stage::statusLine || m_stage == Stage::fields || m_stage == Stage::trailer;
            // Status, field and trailer lines draw on one shared budget of headerLimit minus what
            // they have already used; each chunk size or chunk end line gets its own
            // chunkLineLimit.
            const qsizetype limit = header ? headerLimit - m_headerBytes : chunkLineLimit;
            const qsizetype before = m_pending.size();
            if (!takeLine(line))
                return before > limit ? fail(u"the answer's header is too long"_s) : m_progress;
            const qsizetype used = before - m_pending.size();
            if (used > limit)
                return fail(u"the answer's header is too long"_s);
            if (header)
                m_headerBytes += used;
            break;
        }
        case Stage::sizedBody:
        case Stage::chunkData: {
            if (m_pending.isEmpty())
                return m_progress;
            // Takes no more than the body still owes; bytes past it stay pending for the chunk's
            // closing CRLF or, after done, for keepsConnection() to see.
            const qsizetype take = qsizetype(std::min<qint64>(m_remaining, m_pending.size()));
            m_body.append(m_pending.first(take));
            m_pending.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                return m_progress;
            if (m_stage == Stage::chunkData) {
                m_stage = Stage::chunkEnd;
                continue;
            }
            m_stage = Stage::over;
            return m_progress = Progress::done;
        }
        case Stage::bodyToEnd:
            // The limit is checked before appending. The parser then stays at needMore until
            // finish() ends the body.
            if (m_body.size() + m_pending.size() > bodyLimit)
                return fail(u"the answer's body is too long"_s);
            m_body.append(m_pending);
            m_pending.clear();
            return m_progress;
        case Stage::over:
            return m_progress;
        }

        switch (m_stage) {
        case Stage::statusLine:
            if (!readStatusLine(line))
                return fail(u"the answer's status line does not read"_s);
            m_stage = Stage::fields;
            break;
        case Stage::fields:
            if (!line.isEmpty()) {
                if (!readField(line))
                    return m_progress == Progress::failed ? m_progress
                                                          : fail(u"a header field of the answer does not read"_s);
                break;
            }
            // Clearing the framing fields keeps a 100 Continue's fields from framing the answer
            // that follows it.
            if (m_status < 200) { // an interim answer: the real one follows
                m_stage = Stage::statusLine;
                m_length = -1;
                m_chunked = false;
                m_close = false;
                break;
            }
            // startBody() picks the framing; an answer with no body is complete right at its empty
            // line.
            startBody();
            if (m_stage == Stage::over)
                return m_progress = Progress::done;
            break;
        case Stage::chunkSize: {
            // Chunk extensions after ';' are ignored, so "1a;name=x" announces 26 bytes.
            const qsizetype extension = line.indexOf(';');
            const std::optional<qint64> size
                = hexadecimal(QByteArrayView(line).first(extension < 0 ? line.size() : extension).trimmed());
            if (!size)
                return fail(u"a chunk size of the answer does not read"_s);
            // The announced size is checked against the body limit before any of its bytes are
            // read.
            if (m_body.size() + *size > bodyLimit)
                return fail(u"the answer's body is too long"_s);
            // A zero-size chunk ends the data; trailer lines then follow until an empty line.
            if (*size == 0) {
                m_stage = Stage::trailer;
            } else {
                m_remaining = *size;
                m_stage = Stage::chunkData;
            }
            break;
        }
        case Stage::chunkEnd:
            // The data of a chunk must be followed directly by an empty line; any other text means
            // the data ran past its size.
            if (!line.isEmpty())
                return fail(u"a chunk of the answer is longer than its size"_s);
            m_stage = Stage::chunkSize;
            break;
        case Stage::trailer:
            if (line.isEmpty()) {
                m_stage = Stage::over;
                return m_progress = Progress::done;
            }
            break; // trailer fields are not used
        default:
            break;
        }
    }
}

// "HTTP/1.1 200 OK" passes with '1' at index 7, spaces at 8 and 12 and the code "200" in between;
// "HTTP/1.1 204" with no reason, exactly 12 bytes, passes too.
bool HttpAnswerParser::readStatusLine(const QByteArray& line)
{
    // HTTP/1.x SP 3DIGIT SP reason
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || line.at(8) != ' ')
        return false;
    if (line.at(7) != '0' && line.at(7) != '1')
        return false;
    const std::optional<qint64> code = decimal(QByteArrayView(line).sliced(9, 3));
    if (!code || *code < 100 || *code > 599 || (line.size() > 12 && line.at(12) != ' '))
        return false;
    m_status = int(*code);
    // HTTP/1.0 closes by default; a later Connection field can reopen it.
    m_http10 = line.at(7) == '0';
    if (m_http10)
        m_close = true; // unless it says keep-alive
    return true;
}

bool HttpAnswerParser::readField(const QByteArray& line)
{
    const qsizetype colon = line.indexOf(':');
    // A colon at index 0 means an empty name, and a missing colon gives -1; both are rejected.
    if (colon <= 0)
        return false;
    const QByteArrayView name = QByteArrayView(line).first(colon);
    for (char c : name)
        if (!isTokenChar(c))
            return false;
    const QByteArray value = line.sliced(colon + 1).trimmed();
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        const std::optional<qint64> length = decimal(value);
        // The same Content-Length repeated is accepted, but two different values reject the
        // answer.
        if (!length || (m_length >= 0 && m_length != *length))
            return false;
        // Calling fail() here before returning false lets step() keep this specific error instead
        // of the generic field error.
        if (*length > bodyLimit) {
            fail(u"the answer's body is too long"_s);
            return false;
        }
        m_length = *length;
    } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
        const QList<QByteArray> codings = tokens(value);
        // Chunked must be the last coding: "gzip, chunked" is accepted, while "chunked, gzip" or
        // "identity" fails.
        if (codings.isEmpty() || codings.last() != "chunked") {
            fail(u"the answer's transfer coding is not supported"_s);
            return false;
        }
        m_chunked = true;
    } else if (name.compare("Connection", Qt::CaseInsensitive) == 0) {
        const QList<QByteArray> options = tokens(value);
        // "close" always wins. "keep-alive" matters only under HTTP/1.0, since 1.1 already keeps
        // the connection unless told to close.
        if (options.contains("close"))
            m_close = true;
        else if (m_http10 && options.contains("keep-alive"))
            m_close = false;
    }
    return true;
}

void HttpAnswerParser::startBody()
{
    // Checked in this order: no body for HEAD, 204 and 304, then chunks, then a length, and as a
    // last resort the connection's end.
    if (m_bodyless || m_status == 204 || m_status == 304) {
        m_stage = Stage::over;
    } else if (m_chunked) {
        // A length beside the chunks is ignored, and the connection not
        // trusted with another request.
        if (m_length >= 0)
            m_close = true;
        m_stage = Stage::chunkSize;
    } else if (m_length == 0) {
        m_stage = Stage::over;
    } else if (m_length > 0) {
        m_remaining = m_length;
        m_stage = Stage::sizedBody;
    } else {
        // Without a length or chunks the body runs until the connection ends, so that connection
        // can never be kept.
        m_close = true;
        m_stage = Stage::bodyToEnd;
    }
}
