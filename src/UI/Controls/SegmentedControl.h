#pragma once

#include <QButtonGroup>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

namespace ferlune {

// A row of exclusive segments, each identified by an id. `idClicked` is the user's choice; setCurrentId only
// shows a value and emits nothing.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QWidget* parent = nullptr);

    void addSegment(int id, const QString& text);
    void setSegmentText(int id, const QString& text);
    QString segmentText(int id) const;
    void setCurrentId(int id);
    int currentId() const;
    QToolButton* segment(int id) const;

Q_SIGNALS:
    void idClicked(int id);

private:
    QButtonGroup group_;
    QHBoxLayout* layout_;
};

} // namespace ferlune
