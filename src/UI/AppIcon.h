#pragma once

#include <QLabel>

namespace ferlune {

class Applications;

// An application's icon found by its bundle identifier (desktop-file id), 18 × 18, looked up each time it is
// built; the dashed application symbol when no installed application has that id.
class AppIcon : public QLabel {
    Q_OBJECT
public:
    AppIcon(const QString& bundleID, Applications& applications, QWidget* parent = nullptr);
    bool found() const { return found_; }

    static constexpr int side = 18;

private:
    bool found_ = false;
};

} // namespace ferlune
