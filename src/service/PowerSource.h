// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QObject>

// Whether the computer runs on mains power and whether it has a battery of
// its own, kept current. This base keeps the values and announces real
// changes; a subclass reads the system and hands its readings to publish().
// Lives on the main thread, and its signals arrive there.
class PowerSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool onPower READ isOnPower NOTIFY onPowerChanged)
    Q_PROPERTY(bool hasBattery READ hasBattery NOTIFY hasBatteryChanged)

public:
    // One look at the computer's power supplies.
    struct Reading {
        // On mains power; a computer without a battery always is.
        bool onPower = true;
        // A battery powers the computer itself (a mouse's battery does not count).
        bool hasBattery = false;

        friend bool operator==(const Reading&, const Reading&) = default;
    };

    bool isOnPower() const { return m_reading.onPower; }
    // The wording for laptops asks this.
    bool hasBattery() const { return m_reading.hasBattery; }

Q_SIGNALS:
    // Each fires only when its value really changed.
    void onPowerChanged();
    void hasBatteryChanged();

protected:
    explicit PowerSource(QObject* parent = nullptr);

    // Takes `reading` as the current state and announces what changed.
    void publish(const Reading& reading);

private:
    Reading m_reading;
};
