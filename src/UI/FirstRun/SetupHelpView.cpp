/*
 * Builds the setup help page: a title, a fixed-width rich-text explanation of the input group, the
 * trackpad, the uinput rule and the differences between session types, and a Close button. Close
 * shuts whichever top-level window holds the view, so the view does not depend on how it was
 * shown.
 */
#include "SetupHelpView.h"

#include "UI/Controls/KeyboardFocus.h"
#include "UI/Controls/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferlune {

namespace {

constexpr int textWidth = 460;
constexpr int margin = 24;

} // namespace

SetupHelpView::SetupHelpView(QWidget* parent) : QWidget(parent) {
    setObjectName("SetupHelpView");
    auto* layout = new QVBoxLayout(this);
    // The margins are 24 pixels at the sides and 20 at the top and bottom.
    layout->setContentsMargins(margin, margin - 4, margin, margin - 4);
    layout->setSpacing(12);

    auto* title = new QLabel(tr("What Ferlune needs"), this);
    // Four pixels above the headline size, 18 at the design's body size, scaled with the desktop's
    // font like the other sizes.
    title->setFont(Style::font(Style::headlinePixels + 4, QFont::Bold));
    layout->addWidget(title);

    auto* text = new QLabel(this);
    text->setWordWrap(true);
    // The fixed width lets the word-wrapped label compute its height from it.
    text->setFixedWidth(textWidth);
    // The text is selectable by mouse so the commands in the preformatted blocks can be copied
    // into a terminal.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The text is set as rich text explicitly, so its tags are always rendered and never shown as
    // literal text.
    text->setTextFormat(Qt::RichText);
    text->setText(tr("<p><b>Reading the trackpad</b><br>Ferlune reads your trackpad's finger positions, which "
                     "Linux lets members of the <i>input</i> group do. Add yourself to it in a terminal:</p>"
                     "<pre>sudo adduser $USER input</pre>"
                     "<p>then log out and log in again.</p>"
                     "<p><b>A trackpad</b><br>Ferlune works with a trackpad built in or connected by USB or "
                     "Bluetooth. When it finds none, open the lid or connect one: Ferlune notices it by itself.</p>"
                     "<p><b>Holding the pointer and pressing keys under Wayland</b><br>In a Wayland session "
                     "Ferlune keeps the pointer still during a slide, keeps a corner tap from clicking and presses "
                     "keys through <i>/dev/uinput</i>, which Linux leaves to root until a rule gives it to the "
                     "user at the seat. In the folder you built Ferlune in, run once:</p>"
                     "<pre>sudo cmake --install build --component uinput-access</pre>"
                     "<p>then quit Ferlune and start it again. Without it the edges still change levels; on GNOME "
                     "keys are pressed without it too.</p>"
                     "<p><b>X11 or Wayland</b><br>In an X11 session every edge and command works. In a Wayland "
                     "session the edges change levels, step tracks and control the microphone as well; the "
                     "application in front and the window commands work on KDE Plasma (the application in front "
                     "also on sway), and the clipboard history needs an X11 session.</p>"));
    layout->addWidget(text);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    close_ = new QPushButton(tr("Close"), this);
    // Close is made the default button, so it is drawn as the default.
    close_->setDefault(true);
    close_->setAutoDefault(true);
    // window() closes the top-level window, not only this view inside it.
    connect(close_, &QPushButton::clicked, this, [this] { window()->close(); });
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    KeyboardFocus::clickOnReturn(this);
}

} // namespace ferlune
