#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QListWidget;
class QStackedWidget;

namespace ferlune {

class Coordinator;
class LoginItem;
class PermissionMonitor;
class SettingsStore;
class UserDefaults;

// The settings window's content: a sidebar of pages. The page shown first is the one the user default
// "settingsTab" names ("gestures" when it names none), and choosing a page keeps it there. This first form holds
// the page frame; the pages bring their own views.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    SettingsView(SettingsStore& store, Coordinator& coordinator, PermissionMonitor& permission, LoginItem& login,
                 std::function<void()> openTutorial, UserDefaults& defaults, QWidget* parent = nullptr);
    ~SettingsView() override;

    static const QStringList& pageIDs();
    static QString pageTitle(const QString& id);

    QString currentPage() const;
    QSize sizeHint() const override;

private:
    UserDefaults& defaults_;
    QListWidget* sidebar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
};

} // namespace ferlune
