// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <optional>
#include <utility>

// The result of an operation that either gives a value or fails with an
// error the caller can show: the error style of this folder, used instead of
// exceptions so that coroutines hand failures back as plain values.
template <typename T, typename E>
class Expected {
public:
    Expected(T value) : m_value(std::move(value)) {}
    Expected(E error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    // Only when ok().
    const T& value() const { return *m_value; }
    // Only when !ok().
    const E& error() const { return *m_error; }

private:
    std::optional<T> m_value;
    std::optional<E> m_error;
};
