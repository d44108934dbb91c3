#pragma once

#include <QCoreApplication>

namespace ferlune {

// Makes the test binary's QCoreApplication on first use, for tests that need Qt's event loop or the session bus.
// It lives to the end of the run.
inline void ensureTestCoreApplication() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "ferlune_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }
}

} // namespace ferlune
