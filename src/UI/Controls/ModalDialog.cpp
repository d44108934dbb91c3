/*
 * Runs dialogs through two replaceable hooks held in function-local statics. The before-modal hook
 * always runs first, then either the test runner or the real modal loop.
 */
#include "ModalDialog.h"

#include <QApplication>
#include <QDialog>

namespace ferlune::ModalDialog {
namespace {

std::function<void()>& beforeModal() {
    static std::function<void()> hook;
    return hook;
}

std::function<int(QDialog&)>& runner() {
    static std::function<int(QDialog&)> r;
    return r;
}

} // namespace

int run(QDialog& dialog) {
    if (beforeModal()) {
        beforeModal()();
    }
    // A set runner replaces every step below, exec() included.
    if (runner()) {
        return runner()(dialog);
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec();
}

void setBeforeModalHook(std::function<void()> hook) {
    beforeModal() = std::move(hook);
}

void setRunnerForTesting(std::function<int(QDialog&)> r) {
    runner() = std::move(r);
}

} // namespace ferlune::ModalDialog
