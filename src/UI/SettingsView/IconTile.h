#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace ferlune {

// A page's symbol, white on a rounded square of the page's colour: the sidebar rows and the page header.
class IconTile : public QWidget {
    Q_OBJECT
public:
    IconTile(QString symbol, QColor color, int size, QWidget* parent = nullptr);

    void setTile(const QString& symbol, const QColor& color);
    const QString& symbol() const { return symbol_; }
    const QColor& color() const { return color_; }

    // The tile drawn into a pixmap of `size` device-independent pixels at `devicePixelRatio`.
    static QPixmap render(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio = 1.0);

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static void paint(QPainter& painter, const QString& symbol, const QColor& color, int size);

    QString symbol_;
    QColor color_;
    int size_;
};

} // namespace ferlune
