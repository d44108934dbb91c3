#pragma once

#include <QWidget>

namespace ferlune {

// How to give Ferlune what it needs on Linux: the `input` group for the trackpad, and an X11 session.
class SetupHelpView : public QWidget {
    Q_OBJECT
public:
    explicit SetupHelpView(QWidget* parent = nullptr);
};

} // namespace ferlune
