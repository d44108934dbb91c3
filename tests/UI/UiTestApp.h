#pragma once

#include <QApplication>

namespace ferlune {

// The test binary's one QApplication, made by UiTestMain.cpp around the whole run: a QApplication that outlives
// main() (a function-local static) crashes at exit, after Qt's own globals are gone.
inline QApplication& uiTestApp() {
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

} // namespace ferlune
