#pragma once

#include <QApplication>

#include <memory>

namespace ferlune {

// One QApplication for the whole test binary, made on first use.
inline QApplication& uiTestApp() {
    static int argc = 1;
    static char name[] = "ferlune-ui-tests";
    static char* argv[] = {name, nullptr};
    static auto app = std::make_unique<QApplication>(argc, argv);
    return *app;
}

} // namespace ferlune
