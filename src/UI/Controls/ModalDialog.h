#pragma once

#include <functional>

class QDialog;

namespace ferlune {

// Runs the shared modal dialogs (key recorder, name prompt, application chooser, favourites editor): the
// application is activated first, then the dialog runs modally on the main thread. Transient windows that must
// not stay above a modal dialog (the tray panel) register a hook that closes them before it opens.
namespace ModalDialog {

// Returns the dialog's result code (QDialog::Accepted or Rejected).
int run(QDialog& dialog);

// Called before every modal dialog opens; an empty function removes the hook.
void setBeforeModalHook(std::function<void()> hook);

// Tests replace the modal loop: `runner` is called with the dialog instead of exec() and returns its result.
void setRunnerForTesting(std::function<int(QDialog&)> runner);

} // namespace ModalDialog
} // namespace ferlune
