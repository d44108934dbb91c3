#include "SetupHelpView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ferlune {

SetupHelpView::SetupHelpView(QWidget* parent) : QWidget(parent) {
    setObjectName("SetupHelpView");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(this);
    text->setWordWrap(true);
    text->setMinimumWidth(460);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setTextFormat(Qt::RichText);
    text->setText(tr("<p><b>Reading the trackpad</b><br>Ferlune reads your trackpad's finger positions, which "
                     "Linux lets members of the <i>input</i> group do. Add yourself to it in a terminal:</p>"
                     "<pre>sudo adduser $USER input</pre>"
                     "<p>then log out and log in again.</p>"
                     "<p><b>An X11 session</b><br>Ferlune watches and holds the pointer and posts keys through X11. "
                     "Under Wayland, choose an X11 session on the login screen.</p>"));
    layout->addWidget(text);
}

} // namespace ferlune
