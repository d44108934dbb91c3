#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace ferlune {

class ToggleSwitch;

// One section of a settings page: an optional header, a rounded box of rows and an optional caption below.
class FormSection : public QWidget {
    Q_OBJECT
public:
    FormSection(const QString& header, const QString& footer, QWidget* parent = nullptr);

    // A row across the box's width; returns `row`.
    QWidget* addRow(QWidget* row);
    // A labelled switch; its row is the switch's parent.
    ToggleSwitch* addToggle(const QString& text);
    // Text, a flexible space and `control` on one row; returns the row.
    QWidget* addLabelled(const QString& text, QWidget* control);
    // A wrapping caption inside the box.
    QLabel* addCaption(const QString& text);

    QLabel* header() const { return header_; }
    QLabel* footer() const { return footer_; }
    QFrame* box() const { return box_; }

private:
    QLabel* header_ = nullptr;
    QLabel* footer_ = nullptr;
    QFrame* box_;
    QVBoxLayout* rows_;
};

// A settings page in the grouped-form look: sections stacked top to bottom with a margin around them.
class GroupedForm : public QWidget {
    Q_OBJECT
public:
    explicit GroupedForm(QWidget* parent = nullptr);

    FormSection* addSection(const QString& header = {}, const QString& footer = {});
    // Whatever is added after the sections (the page ends with a flexible space).
    void finish();

private:
    QVBoxLayout* layout_;
};

// Texts in the styles the pages share.
namespace FormText {
QLabel* caption(const QString& text, QWidget* parent = nullptr);
QLabel* headline(const QString& text, QWidget* parent = nullptr);
QLabel* body(const QString& text, QWidget* parent = nullptr);
// Points of the system's styles: title 2, headline, callout, caption.
inline constexpr int title2Pixels = 20;
inline constexpr int headlinePixels = 14;
inline constexpr int calloutPixels = 13;
inline constexpr int captionPixels = 11;
} // namespace FormText

} // namespace ferlune
