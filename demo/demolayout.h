// The window's layout in units of its font. Positions and sizes are
// designed in pixels for the small system font at 96 dpi, whose average
// character is 6 pixels wide and whose lines are 13 pixels high (the units
// dialog layouts are measured in). A wider or taller font scales every x
// and width by one factor and every y and height by another, so the
// designed proportions and order hold; where the style's indicators and
// button margins still leave a caption short of room, the factor grows
// until every caption fits. Neither factor goes below 1: indicators and
// frames do not shrink with a small font.
#pragma once

#include <QFont>
#include <QRect>

#include <vector>

class QWidget;

namespace kest {

class TDemoLayout {
public:
  static constexpr double DesignCharWidth = 6;
  static constexpr double DesignCharHeight = 13;

  // Remembers where Widget was designed to be; Scale places it.
  void Design(QWidget* Widget, QRect Designed);
  // Finds the factors for Font and the captions of the designed widgets,
  // then places every one of them.
  void Scale(const QFont& Font);

  double ScaleX() const { return FScaleX; }
  double ScaleY() const { return FScaleY; }
  // Edges are scaled, not sizes, so neighbours that touched still touch.
  QRect Scaled(QRect Designed) const;
  int ScaledWidth(int Width) const;
  int ScaledHeight(int Height) const;

  // The room a widget's caption needs: text, indicator, margins.
  static QSize CaptionNeed(const QWidget& Widget);

private:
  struct TPlace {
    QWidget* Widget;
    QRect Designed;
  };
  std::vector<TPlace> FPlaces;
  double FScaleX = 1;
  double FScaleY = 1;
};

} // namespace kest
