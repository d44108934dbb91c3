#pragma once

#include "Platform/Session/SessionEvents.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ferlune {

// Sleep, wake and the session going inactive, from logind on the system bus: the manager's PrepareForSleep
// signal and the Active property of this process's session. Without logind nothing is ever reported.
// Lives on the main thread, whose event loop delivers the signals.
class LogindSessionEvents final : public QObject, public SessionEvents {
    Q_OBJECT
public:
    LogindSessionEvents();
    ~LogindSessionEvents() override;

    // Whether the manager's signals are connected.
    bool isConnected() const { return connected_; }

private Q_SLOTS:
    void prepareForSleep(bool sleeping);
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    bool connected_ = false;
    QString sessionPath_;
};

} // namespace ferlune
