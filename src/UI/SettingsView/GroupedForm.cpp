#include "GroupedForm.h"

#include "UI/Controls/Style.h"
#include "UI/Controls/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace ferlune {

namespace {

// The rounded box behind a section's rows, a shade off the window background.
class SectionBox : public QFrame {
public:
    explicit SectionBox(QWidget* parent = nullptr) : QFrame(parent) {
        setProperty(Style::surfaceFillProperty, fillOpacity);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        // A repaint inside the box (a row's control, the live trackpad drawing) fills its rectangles plainly: away
        // from the outline and the rounded corners every pixel is covered whole, and Qt's painter would share the
        // antialiased outline's many short spans out over its thread pool for each small repaint.
        const QRect inner = rect().adjusted(cornerRadius + 1, 1, -cornerRadius - 1, -1);
        const QRect middle = rect().adjusted(1, cornerRadius + 1, -1, -cornerRadius - 1);
        const QRegion& dirty = event->region();
        if (std::all_of(dirty.begin(), dirty.end(),
                        [&](const QRect& part) { return inner.contains(part) || middle.contains(part); })) {
            for (const QRect& part : dirty) {
                painter.fillRect(part, Style::primary(palette(), fillOpacity));
            }
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        painter.fillPath(path, Style::primary(palette(), fillOpacity));
        painter.setPen(QPen(Style::primary(palette(), 0.10), 1));
        painter.drawPath(path);
    }

private:
    static constexpr int cornerRadius = 8;
    static constexpr double fillOpacity = 0.04;
};

} // namespace

FormSection::FormSection(const QString& header, const QString& footer, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!header.isEmpty()) {
        header_ = new QLabel(header, this);
        header_->setFont(Style::font(FormText::headlinePixels, QFont::DemiBold));
        header_->setContentsMargins(4, 0, 0, 0);
        layout->addWidget(header_);
    }
    box_ = new SectionBox(this);
    rows_ = new QVBoxLayout(box_);
    rows_->setContentsMargins(12, 10, 12, 10);
    rows_->setSpacing(10);
    layout->addWidget(box_);
    if (!footer.isEmpty()) {
        footer_ = FormText::caption(footer, this);
        footer_->setContentsMargins(4, 0, 4, 0);
        layout->addWidget(footer_);
    }
}

QWidget* FormSection::addRow(QWidget* row) {
    row->setParent(box_);
    rows_->addWidget(row);
    return row;
}

ToggleSwitch* FormSection::addToggle(const QString& text) {
    auto* toggle = new ToggleSwitch;
    toggle->setAccessibleName(text);
    addLabelled(text, toggle);
    return toggle;
}

QWidget* FormSection::addLabelled(const QString& text, QWidget* control) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = FormText::body(text, row);
    label->setBuddy(control);
    layout->addWidget(label);
    layout->addStretch(1);
    layout->addWidget(control);
    return addRow(row);
}

QLabel* FormSection::addCaption(const QString& text) {
    auto* label = FormText::caption(text);
    addRow(label);
    return label;
}

GroupedForm::GroupedForm(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(20, 12, 20, 20);
    layout_->setSpacing(18);
}

FormSection* GroupedForm::addSection(const QString& header, const QString& footer) {
    auto* section = new FormSection(header, footer, this);
    layout_->addWidget(section);
    return section;
}

void GroupedForm::finish() {
    layout_->addStretch(1);
}

namespace FormText {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Style::font(captionPixels));
    label->setWordWrap(true);
    Style::setFaintText(label, Style::secondaryOpacity);
    return label;
}

QLabel* headline(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Style::font(headlinePixels, QFont::DemiBold));
    return label;
}

QLabel* body(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Style::font(Style::bodyPixels));
    return label;
}

} // namespace FormText

} // namespace ferlune
