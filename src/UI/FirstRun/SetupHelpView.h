#pragma once

#include <QWidget>

class QPushButton;

namespace ferlune {

// How to give Ferlune what it needs on Linux: the `input` group for the trackpad, a trackpad, and an X11
// session; with a button that closes its window.
class SetupHelpView : public QWidget {
    Q_OBJECT
public:
    explicit SetupHelpView(QWidget* parent = nullptr);

    QPushButton* closeButton() const { return close_; }

private:
    QPushButton* close_;
};

} // namespace ferlune
