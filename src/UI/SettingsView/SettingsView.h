#pragma once

#include "SettingsServices.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QScrollArea;

namespace ferlune {

class IconTile;

// The settings window's content: a sidebar of the pages in three groups and, beside it, the chosen page under a
// header that names it. The chosen page is kept in the user defaults under "settingsTab", written only when the
// user picks a row, so the window reopens where it was left. Every switch builds the page anew; a page taller or
// wider than the window scrolls. Main thread only.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    struct Page {
        QString id; // the value kept under "settingsTab"
        QString title;
        QString symbol;
        QColor color;
        QString subtitle;
    };
    struct Group {
        QString title;
        std::vector<Page> pages;
    };

    static constexpr int windowWidth = 900;
    static constexpr int windowHeight = 640;
    // The least the window may be made: room for the sidebar and a page (which scrolls) on an 800 × 600 screen
    // and on a 1920 × 1080 one at twice the scale (960 × 540).
    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 480;
    static constexpr int sidebarWidth = 210;
    static constexpr const char* tabKey = "settingsTab";
    static constexpr const char* defaultTab = "gestures";

    // The objects behind `services` must outlive the view.
    explicit SettingsView(SettingsServices services, QWidget* parent = nullptr);
    ~SettingsView() override;

    QSize sizeHint() const override { return {windowWidth, windowHeight}; }

    // The page table, with the texts looked up afresh at every call.
    static std::vector<Group> groups();
    // The pages' ids in table order.
    static const QStringList& pageIDs();

    // The page shown: the one whose id is kept under "settingsTab", else the first page.
    Page page() const;
    // The view of the page shown.
    QWidget* content() const { return content_; }
    QListWidget* sidebar() const { return sidebar_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

private:
    void buildSidebar();
    void showSelected();
    void userPicked();

    SettingsServices services_;
    QListWidget* sidebar_;
    IconTile* headerTile_;
    QLabel* title_;
    QLabel* subtitle_;
    QScrollArea* scroll_;
    QWidget* content_ = nullptr;
};

} // namespace ferlune
