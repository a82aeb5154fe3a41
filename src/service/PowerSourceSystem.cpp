// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PowerSourceSystem.h"

#include "PowerSourceSysfs.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

using namespace std::chrono_literals;

namespace {

const QString kUPower = QStringLiteral("org.freedesktop.UPower");
const QString kUPowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString kDisplayDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// UPower's kind of device for a battery that powers the computer.
constexpr uint kUPowerBattery = 2;

QDBusMessage propertyCall(const QString& path, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kUPower, path, kProperties, method);
    message.setArguments(arguments);
    return message;
}

} // namespace

PowerSourceSystem::PowerSourceSystem(QObject* parent)
    : PowerSourceSystem(QDBusConnection::systemBus(), PowerSourceSysfs::defaultRoot(), 60s, parent)
{
}

PowerSourceSystem::PowerSourceSystem(const QDBusConnection& systemBus, const QString& sysfsRoot,
                                     std::chrono::milliseconds pollInterval, QObject* parent)
    : PowerSource(parent)
    , m_bus(systemBus)
    , m_root(sysfsRoot)
{
    // Only set up here. askUPower() starts the timer when UPower gives no answer, and stops it
    // when UPower answers.
    m_poll.setInterval(pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &PowerSourceSystem::readFolder);
    // The folder gives a first reading at once, before UPower can answer.
    readFolder();

    // Any sender: watching a well-known name would cost a blocking owner
    // lookup. A signal only prompts a new question to UPower by name, so a
    // stray one costs nothing, and a UPower that starts later is noticed.
    m_bus.connect(QString(), kUPowerPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(upowerPropertiesChanged(QString)));
    // UPower starting, stopping or restarting: ask again (no answer means
    // the folder and its poll take over).
    m_bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), {kUPower},
                  QString(), this, SLOT(upowerOwnerChanged()));
    // Each question gets a new number. An answer whose number is no longer m_question is dropped,
    // so of overlapping questions only the latest takes effect.
    askUPower(this, ++m_question);
}

void PowerSourceSystem::upowerPropertiesChanged(const QString& interface)
{
    // The argument is the interface whose properties changed. Changes on other interfaces are
    // ignored.
    if (interface == kUPower)
        askUPower(this, ++m_question);
}

void PowerSourceSystem::upowerOwnerChanged()
{
    askUPower(this, ++m_question);
}

void PowerSourceSystem::readFolder()
{
    publish(PowerSourceSysfs::read(m_root));
}

QCoro::Task<> PowerSourceSystem::askUPower(QPointer<PowerSourceSystem> self, quint64 question)
{
    // The connection is copied before the first suspension, while the caller's object is still
    // alive.
    QDBusConnection bus = self->m_bus;
    // Both calls are sent before either is awaited, so they are in flight together.
    QDBusPendingCall onBatteryCall =
        bus.asyncCall(propertyCall(kUPowerPath, QStringLiteral("Get"), {kUPower, QStringLiteral("OnBattery")}));
    QDBusPendingCall displayCall =
        bus.asyncCall(propertyCall(kDisplayDevicePath, QStringLiteral("GetAll"), {kDeviceInterface}));
    const QDBusMessage onBattery = co_await onBatteryCall;
    const QDBusMessage display = co_await displayCall;
    // Checked after both awaits, since the object may have been deleted, or a newer question
    // asked, while they were pending.
    if (!self || self->m_question != question)
        co_return;

    // No reply, or a reply with no value, means UPower is not there. The folder is read at once,
    // and polling starts unless it already runs.
    if (onBattery.type() != QDBusMessage::ReplyMessage || onBattery.arguments().isEmpty()) {
        self->m_usesUPower = false;
        self->readFolder();
        if (!self->m_poll.isActive())
            self->m_poll.start();
        co_return;
    }

    self->m_usesUPower = true;
    self->m_poll.stop();
    PowerSource::Reading reading;
    // Get answers with a variant that wraps the boolean. OnBattery false means on mains power.
    reading.onPower = !qdbus_cast<QDBusVariant>(onBattery.arguments().constFirst()).variant().toBool();
    if (display.type() == QDBusMessage::ReplyMessage && !display.arguments().isEmpty()) {
        const QVariantMap device = qdbus_cast<QVariantMap>(display.arguments().constFirst());
        // A battery counts only when the display device's Type is the battery kind and the device
        // is present.
        reading.hasBattery = device.value(QStringLiteral("Type")).toUInt() == kUPowerBattery
                             && device.value(QStringLiteral("IsPresent")).toBool();
    } else {
        // The display device gave no answer, so the battery part comes from the folder, while
        // onPower still comes from UPower.
        reading.hasBattery = PowerSourceSysfs::read(self->m_root).hasBattery;
    }
    self->publish(reading);
}
